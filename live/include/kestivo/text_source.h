// A source of received text that a pass is decoded from while it grows: a
// file that a CW decoder appends to, fldigi's receive buffer, later perhaps a
// serial port. The window follows one source at a time through this
// interface and never waits on it: every source works from the event loop.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>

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
    virtual void start() = 0;
    // Stops at once: no signal comes after stop() has returned.
    virtual void stop() = 0;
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

    State state() const { return state_; }
    // What the status line says about the source, e.g. "following fldigi at
    // 127.0.0.1:7362"; empty while stopped.
    QString status() const { return status_; }

signals:
    // A new pass begins with `text`: the first text of the source after
    // start(), and again whenever the text was replaced, truncated or
    // cleared (the earlier text is over).
    void newPass(const QString& text);
    // `text` was appended to the current pass. Never empty.
    void textArrived(const QString& text);
    // The status text changed (also on a change of state).
    void statusChanged(const QString& status);

protected:
    // Sets state and status; emits statusChanged when either changed.
    void setStatus(State state, const QString& status);

private:
    State state_ = State::Stopped;
    QString status_;
    std::chrono::milliseconds checkPeriod_ = kDefaultCheckPeriod;
};

} // namespace kestivo::live
