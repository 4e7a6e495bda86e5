// What the pass archive adds to the main window: the current pass fed from
// the input box, the File menu items "New Pass", "Passes..." and "History..."
// above Exit, the archive's messages on the status line, the Passes and
// History windows, and the last writes in the window's shutdown (File >
// Exit, closing the window, SIGTERM, SIGINT). It works through the window's
// face; the window works as before without it.
#pragma once

#include "kestivo/archive/archive_location.h"
#include "kestivo/archive/archive_reader.h"
#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/current_pass.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestivo::ui {

class HistoryWindow;
class PassesWindow;
class WindowFace;

class ArchiveSession : public QObject {
    Q_OBJECT
public:
    // How long the end of the program waits for the archive.
    static constexpr std::chrono::milliseconds kFinishTimeout{5000};

    // Takes ARCHIVE and STATION of conf.ini from the face and fits the
    // archive onto the window.
    static ArchiveSession* Install(WindowFace& face);

    // `archive` and `station` as conf.ini gives them. With ARCHIVE=none or
    // an address that cannot be used, New Pass still works and Passes and
    // History are off. The pass is handed over and the archive finished in
    // the face's shutdown.
    ArchiveSession(WindowFace& face, const std::optional<std::string>& archive,
                   const std::optional<std::string>& station, QObject* parent = nullptr);
    ~ArchiveSession() override;

    archive::ArchiveWriter* Writer() const { return writer_.get(); }
    archive::CurrentPass& Current() { return *current_; }
    const std::optional<archive::ArchiveLocation>& Location() const { return location_; }

    // File > New Pass: archives the current pass and empties the box.
    void NewPass();
    void ShowPasses();
    void ShowHistory();
    // A live source appended `crlfPiece` (CR LF breaks) to the box, which
    // holds it now; it arrived at `utc` from `source` ("follow", "fldigi"),
    // which becomes the current pass's source. An empty piece only names the
    // source of the text the box was just given (text that was there before
    // following began, and so has no arrival time).
    void LiveTextArrived(const QString& crlfPiece, const QDateTime& utc, const QString& source);
    // The live pass in the box is being recorded into `path` (a sound card
    // source's FLAC file): the path is archived with the pass.
    void PassAudio(const QString& path);
    // Puts pass `id` into the box once it is read (on a reader thread);
    // editing it then continues that pass. A failed read is said by
    // `sayTrouble` (the window that asked), else on the status line.
    void OpenPass(qint64 id, std::function<void(const QString&)> sayTrouble = {});
    // Makes version `versionId` the text of pass `passId` once both are read
    // (the text it replaces is kept as a version) and puts the pass into
    // the box; a failed read is said like OpenPass's.
    void RestoreVersion(qint64 passId, qint64 versionId,
                        std::function<void(const QString&)> sayTrouble = {});
    // Ends the current pass, hands `pass` (a file read in, say) to the
    // archive and puts it into the box as the current pass, so that editing
    // continues it.
    void ShowPass(const archive::PassSnapshot& pass);
    // Puts `text` on the status line.
    void Say(const QString& text);
    // The end of the program, once (later calls return the first result):
    // hands the current pass over, waits up to about `timeout` for the
    // archive and stops the writer. Passes it did not confirm are saved as
    // text files in UnarchivedFolder(), said on the status line and standard
    // error; passes that cannot even be saved are said by sayLoss as well.
    // True when everything is in the archive.
    bool Finish(std::chrono::milliseconds timeout = kFinishTimeout);
    // Says that passes are lost, before the window closes (a message box;
    // tests answer for the operator).
    std::function<void(const QString& text)> sayLoss;

    // The windows, once shown.
    PassesWindow* Passes() const;
    HistoryWindow* History() const;

signals:
    // Passes asked for these recordings to be decoded again, each into a
    // new pass (File > Open Audio does it).
    void RecordingsRequested(const QStringList& paths);

private:
    void AddMenuItems();
    void FeedBox();
    // Puts a pass read from the archive into the box as the current pass.
    void ReadPass(qint64 id, qint64 versionId, std::function<void(const QString&)> sayTrouble);
    // Says `text` on the status line and in the Passes window when it is open.
    void SayEverywhere(const QString& text);
    // Gives the box the text of a pass that is already the current pass.
    void ShowInBox(const QString& text);
    // The end of a program that ends without leaving its event loop (the
    // display lost): no wait, what is not confirmed is kept as files.
    void KeepAsideAtOnce();

    WindowFace& face_;
    std::optional<archive::ArchiveLocation> location_;
    std::unique_ptr<archive::ArchiveWriter> writer_;
    archive::ArchiveReader* reader_ = nullptr; // made when first needed
    archive::CurrentPass* current_ = nullptr;
    QPointer<PassesWindow> passes_;
    QPointer<HistoryWindow> history_;
    bool muted_ = false; // the box is being given a pass from the archive
    QString said_;       // the last message this put on the status line
    bool finished_ = false;
    bool finishedOk_ = false;
};

// Where passes that could not be archived at the end are kept as text files.
QString UnarchivedFolder();

} // namespace kestivo::ui
