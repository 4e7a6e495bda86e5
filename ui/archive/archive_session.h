// What the pass archive adds to the main window: the current pass fed from
// the input box, the File menu items "New Pass", "Passes..." and "History..."
// above Exit, the archive's messages on the status line, the Passes and
// History windows, and the last writes at every way out (File > Exit,
// closing the window, SIGTERM, SIGINT). It fits itself onto Form1 from the
// outside; Form1 works as before without it.
#pragma once

#include "kestivo/archive/archive_location.h"
#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/current_pass.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLineEdit;
class QPlainTextEdit;

namespace kestivo::ui {

class Form1;
class HistoryWindow;
class PassesWindow;

class ArchiveSession : public QObject {
    Q_OBJECT
public:
    // How long the end of the program waits for the archive.
    static constexpr std::chrono::milliseconds kFinishTimeout{5000};

    // Takes ARCHIVE and STATION of conf.ini as the window read them, fits
    // the archive onto `form` and makes SIGTERM and SIGINT quit in order.
    static ArchiveSession* Install(Form1& form);

    // `archive` and `station` as conf.ini gives them. With ARCHIVE=none or
    // an address that cannot be used, New Pass still works and Passes and
    // History are off.
    ArchiveSession(Form1& form, const std::optional<std::string>& archive,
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
    // Puts pass `id` into the box; editing it then continues that pass. A
    // failure is said by `sayTrouble` (the window that asked), else on the
    // status line.
    bool OpenPass(qint64 id, const std::function<void(const QString&)>& sayTrouble = {});
    // Ends the current pass, hands `pass` (a file read in, say) to the
    // archive and puts it into the box as the current pass, so that editing
    // continues it.
    void ShowPass(const archive::PassSnapshot& pass);
    // Puts `text` on the status line.
    void Say(const QString& text);
    // Hands the current pass over and waits for the archive. Passes that
    // cannot be written are saved as text files in UnarchivedFolder() and
    // said on standard error. True when everything is in the archive.
    bool Finish(std::chrono::milliseconds timeout = kFinishTimeout);

    // The windows, once shown.
    PassesWindow* Passes() const;
    HistoryWindow* History() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddMenuItems();
    void FeedBox();
    // Gives the box the text of a pass that is already the current pass.
    void ShowInBox(const QString& text);
    void SaveUnwritten();

    Form1& form_;
    QPlainTextEdit* box_ = nullptr;
    QLineEdit* status_ = nullptr;
    std::optional<archive::ArchiveLocation> location_;
    std::unique_ptr<archive::ArchiveWriter> writer_;
    archive::CurrentPass* current_ = nullptr;
    QPointer<PassesWindow> passes_;
    QPointer<HistoryWindow> history_;
    bool muted_ = false; // the box is being given a pass from the archive
    QString said_;       // the last message this put on the status line
};

// Where passes that could not be archived at the end are kept as text files.
QString UnarchivedFolder();

} // namespace kestivo::ui
