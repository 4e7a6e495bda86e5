// Following a live source from the window: a File menu item for each source
// kind of the source table that has one ("Follow File...", "Follow fldigi",
// "Listen to Audio Input...";
// checkable, one source at a time, choosing the checked one stops), and the
// way received text reaches the input box.
//
// Received text goes through the line maker, then is appended at the end of
// the box through the window's face (the box's change decodes and refreshes
// as typing does, a long line is kept in pieces). The newest line shows,
// unless the operator has scrolled away from the end or put the cursor
// elsewhere. A new pass replaces the box's text, its end in view. Each line
// is reported with the arrival time of its own last character (see
// stamped_lines.h). The status line shows the source's status.
// Whoever keeps passes (the archive) listens to TextReceived; the controller
// works the same without a listener.
#pragma once

#include "kestivo/settings_parser.h"
#include "kestivo/text_source.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;

namespace kestivo::ui {

class StampedLines;
struct StampedPiece;
class WindowFace;

class FollowController : public QObject {
    Q_OBJECT
public:
    // Fits the controller onto the window with conf.ini's values; following
    // stops first in the window's shutdown, so that what the line maker held
    // back is in the pass the archive takes.
    static FollowController* Install(WindowFace& face);

    // Puts the items into the sources section of the File menu.
    explicit FollowController(WindowFace& face, QObject* parent = nullptr);
    ~FollowController() override;

    // Follows a source of kind `kind` (a row of the source table) at
    // `target` (a file, HOST:PORT; empty: the row's default). False with the
    // status line saying why when it cannot be made.
    bool Follow(const QString& kind, const QString& target);
    // The file at `path`, or fldigi at `address` (HOST:PORT; empty: the
    // FLDIGI setting, else 127.0.0.1:7362).
    void FollowFile(const QString& path);
    bool FollowFldigi(const QString& address);
    // Stops following; text the line maker still held goes to the box first.
    void Stop();

    // The source being followed, or null.
    live::TextSource* Source() const { return source_.get(); }

    // Where arrival times are read: the system's UTC clock unless set.
    void SetClock(std::function<QDateTime()> clock);

    // The FLDIGI value of conf.ini.
    void SetFldigiSetting(const QString& address) { settings_.fldigi = address.toStdString(); }
    // The settings file that the audio input chosen in the window is kept
    // in (AUDIO_INPUT); the one the program reads unless set.
    void SetSettingsFile(const QString& path) { settingsFile_ = path; }

signals:
    // The box now ends with `crlfPiece` (its text with CR LF breaks), which
    // arrived at `utc` from a source of kind `source` ("follow", "fldigi").
    // After a new pass replaced the box's text, the piece is that whole
    // text, or empty when the source held it when following began (it has
    // no arrival time).
    void TextReceived(const QString& crlfPiece, const QDateTime& utc, const QString& source);
    // The source followed changed: `source` began, or null when following
    // stopped. A receiver window takes its audioFeed() from here.
    void SourceChanged(kestivo::live::TextSource* source);

private:
    void Start(std::unique_ptr<live::TextSource> source);
    void OnNewPass(const QString& text);
    void OnText(const QString& text);
    // Appends the line maker's output to the end of the box and reports it.
    void AppendAtEnd(const std::vector<StampedPiece>& pieces);
    // Ends the line maker's text: what it held back goes to the box.
    void FinishLines();
    // The menu item of kind `kind` was chosen.
    void Chosen(const QString& kind);
    void UpdateChecks();
    // When the text just received arrived: when the source heard it, if it
    // knows, else now.
    QDateTime ArrivalTime() const;
    // Keeps `input` as AUDIO_INPUT for the next time and the next choice.
    void KeepAudioInput(const QString& input);

    WindowFace& face_;
    settings::Settings settings_;
    QString settingsFile_;
    std::map<QString, QAction*> items_; // by kind
    std::unique_ptr<live::TextSource> source_;
    std::unique_ptr<StampedLines> lines_;
    std::function<QDateTime()> clock_ = &QDateTime::currentDateTimeUtc;
    // The next new pass is the text the source held when following began
    // (read at once, the source not having had to wait for it).
    bool firstPass_ = false;
};

} // namespace kestivo::ui
