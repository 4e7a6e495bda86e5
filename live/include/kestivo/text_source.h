// A source of received text that a pass is decoded from while it grows: a
// file that a CW decoder appends to, fldigi's receive buffer, later perhaps a
// serial port. The window follows one source at a time through this
// interface and never waits on it: every source works from the event loop.
//
// A kind of source only reads and reports what it read (reportText,
// reportStartOver); this class decides where passes begin, the same for
// every kind: at the first text after start(), when the source's text
// begins again (truncated, cleared, replaced, its program restarted), and at
// the first text after a silence longer than passGap().
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace kestivo::live {

class AudioFeed;

class TextSource : public QObject {
    Q_OBJECT
public:
    enum class State {
        Stopped,   // not started, or stopped
        Waiting,   // started, the text cannot be had now; retrying quietly
        Following, // the text is being followed
    };
    Q_ENUM(State)

    using QObject::QObject;

    // Begins following. The first signals come from the event loop after
    // start() has returned, never from inside it. Starting a started source
    // changes nothing.
    void start();
    // Stops at once: no signal comes after stop() has returned.
    void stop();
    bool running() const { return running_; }
    // The name that archived passes of this source carry: "follow", "fldigi".
    virtual QString kind() const = 0;
    // The audio a source decodes its text from, for a receiver window or a
    // recording; null for sources of text (files, fldigi).
    virtual AudioFeed* audioFeed() { return nullptr; }
    // When the text of the latest newPass or textArrived was received, for a
    // source that knows it better than the clock at its signal (an audio
    // source: when it was heard); invalid: at the signal.
    virtual QDateTime textTime() const { return {}; }

    // How often a source looks for new text when nothing tells it (a file
    // without change notifications, fldigi asked by polling); half a second
    // unless set. Takes effect at the next start().
    static constexpr std::chrono::milliseconds kDefaultCheckPeriod{500};
    std::chrono::milliseconds checkPeriod() const { return checkPeriod_; }
    void setCheckPeriod(std::chrono::milliseconds period) { checkPeriod_ = period; }

    // A silence longer than this (no text received) ends the pass: the text
    // that comes after it begins a new one. conf.ini's PASS_GAP sets it in
    // minutes; five unless set.
    static constexpr std::chrono::minutes kDefaultPassGap{5};
    std::chrono::milliseconds passGap() const { return passGap_; }
    void setPassGap(std::chrono::milliseconds gap) { passGap_ = gap; }
    // The clock that silences are measured on (a test's own clock).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock now) { now_ = std::move(now); }

    State state() const { return state_; }
    // What the status line says about the source, e.g. "following fldigi at
    // 127.0.0.1:7362"; empty while stopped.
    QString status() const { return status_; }

signals:
    // A new pass begins with `text`: the first text of the source after
    // start(), again whenever the text was replaced, truncated or cleared
    // (the earlier text is over), and for the first text after a silence
    // longer than passGap().
    void newPass(const QString& text);
    // `text` was appended to the current pass. Never empty.
    void textArrived(const QString& text);
    // The status text changed (also on a change of state).
    void statusChanged(const QString& status);

protected:
    // What a kind of source does. It reads and reports what it read; the
    // passes are this class's to decide. startReading() is called by start()
    // on a stopped source, stopReading() by stop() on a running one, which
    // must not report anything afterwards. Before it, stop() calls
    // finishReading(), in which a source may still report what it held (a
    // decoder's last characters: the end of the pass).
    virtual void startReading() = 0;
    virtual void stopReading() = 0;
    virtual void finishReading() {}

    // `text` was read after what was read before (may be empty). The first
    // text after start() or after a silence begins a new pass.
    void reportText(const QString& text);
    // The source's text begins again with `text` (may be empty): it was read
    // for the first time, or it was truncated, cleared, replaced or its
    // program restarted. A new pass begins with it.
    void reportStartOver(const QString& text);

    // Sets state and status; emits statusChanged when either changed.
    void setStatus(State state, const QString& status);

private:
    void beginPass(const QString& text);

    State state_ = State::Stopped;
    QString status_;
    std::chrono::milliseconds checkPeriod_ = kDefaultCheckPeriod;
    std::chrono::milliseconds passGap_ = kDefaultPassGap;
    Clock now_ = [] { return std::chrono::steady_clock::now(); };
    bool running_ = false;
    bool passBegun_ = false;
    // When the pass began or last received text.
    std::chrono::steady_clock::time_point lastText_;
};

} // namespace kestivo::live
