/*
 * Connects the main window to the pass archive. ArchiveSession owns an ArchiveWriter when the
 * archive setting gives a location, and a CurrentPass that receives box edits, live text and audio
 * paths. The Passes and History windows and an ArchiveReader are made on first use. A pass read
 * back from the archive goes to CurrentPass and into the box, and muted_ keeps that replacement
 * from being fed back as an edit. Ending runs once, through Finish or KeepAsideAtOnce, guarded by
 * finished_; said_ remembers the last status text so an outage message can be cleared.
 */
#include "kestivo/ui/archive_session.h"

#include "kestivo/ui/history_window.h"
#include "kestivo/ui/passes_window.h"
#include "kestivo/ui/window_face.h"
#include "window_placement.h"

#include "kestivo/archive/archive_end.h"
#include "kestivo/archive/pass_queries.h"
#include "kestivo/archive/pass_versions.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace kestivo::ui {

using namespace archive;

QString UnarchivedFolder() {
    // A folder named "unarchived" beside the default archive file, where texts the archive did not
    // take are kept aside.
    return QFileInfo(DefaultArchiveFile()).absolutePath() + QStringLiteral("/unarchived");
}

ArchiveSession* ArchiveSession::Install(WindowFace& face) {
    const settings::Settings& read = face.Settings();
    // The face is the parent, so Qt deletes the session together with it.
    return new ArchiveSession(face, read.archive, read.station, &face);
}

ArchiveSession::ArchiveSession(WindowFace& face, const std::optional<std::string>& archive,
                               const std::optional<std::string>& station, QObject* parent)
    : QObject(parent), face_(face) {
    const ArchiveSetting setting = ParseArchiveSetting(archive);
    // A setting error is shown on the status line; a writer is made only when the parse gave a
    // location.
    if (!setting.error.isEmpty())
        Say(UnavailableText(setting.error));
    location_ = setting.location;
    if (location_) {
        writer_ = std::make_unique<ArchiveWriter>(WriterConfig{*location_, StationName(station)});
        // After the end, its report stays on the status line.
        for (auto said : {&ArchiveWriter::Unavailable, &ArchiveWriter::Notice})
            connect(writer_.get(), said, this, [this](const QString& text) {
                if (!finished_)
                    Say(text);
            });
        connect(writer_.get(), &ArchiveWriter::PassConflict, this, [this](PassKey, qint64 id) {
            SayEverywhere(QStringLiteral("Pass %1 was changed at another station since it was "
                                         "opened here: the archive keeps both texts, the other "
                                         "station's as the pass and this one's as a version "
                                         "(Passes, Versions...)")
                              .arg(id));
        });
        connect(writer_.get(), &ArchiveWriter::Available, this, [this] {
            // The outage is over: its message goes if nothing else replaced it.
            if (!said_.isEmpty() && face_.Said() == said_)
                face_.Say({});
        });
    }
    current_ = new CurrentPass(
        writer_.get(), [this] { return face_.InputText(); }, this);
    // A loss is shown in a modal box over the main window, so it is seen before the window closes.
    sayLoss = [this](const QString& text) {
        QMessageBox::critical(&face_.Window(), QStringLiteral("Kestivo"),
                              text + QStringLiteral("\n\nCopy the text from the box now if you "
                                                    "need it."));
    };
    FeedBox();
    AddMenuItems();
    // The pass is handed over once the source stopped, then the archive
    // writes what it holds; once, whichever way the program is left.
    QPointer<ArchiveSession> self(this);
    // QPointer turns these shutdown steps into no-ops if the session was deleted first.
    face_.OnShutdown(ShutdownStep::FlushPass, [self] {
        if (self)
            self->current_->Flush();
    });
    face_.OnShutdown(ShutdownStep::FinishArchive, [self] {
        if (self)
            self->Finish();
    });
    // A program that ends without leaving its event loop (the display lost)
    // still keeps what the archive did not confirm.
    OnAbruptExit([this] { KeepAsideAtOnce(); });
}

ArchiveSession::~ArchiveSession() {
    // The abrupt-exit hook holds a raw this, so it is cleared before the session goes away.
    OnAbruptExit({});
    // The two windows are deleted here explicitly; either pointer may still be null.
    delete passes_;
    delete history_;
}

PassesWindow* ArchiveSession::Passes() const {
    return passes_;
}

HistoryWindow* ArchiveSession::History() const {
    return history_;
}

void ArchiveSession::FeedBox() {
    connect(&face_, &WindowFace::InputEdited, this, [this](const InputEdit& edit) {
        // muted_ is true only while the session itself replaces the box text, so its own
        // replacement never reaches CurrentPass as an edit.
        if (!muted_)
            current_->Edited(BoxEdit{edit.position, edit.removed, edit.added, edit.length});
    });
}

void ArchiveSession::AddMenuItems() {
    QAction* newPass = face_.AddMenuItem(MenuSection::Pass, QStringLiteral("&New Pass"),
                                         QStringLiteral("MenuFileNewPass"));
    newPass->setShortcut(QKeySequence::New);
    connect(newPass, &QAction::triggered, this, &ArchiveSession::NewPass);
    QAction* passes = face_.AddMenuItem(MenuSection::Windows, QStringLiteral("&Passes..."),
                                        QStringLiteral("MenuFilePasses"));
    connect(passes, &QAction::triggered, this, &ArchiveSession::ShowPasses);
    QAction* history = face_.AddMenuItem(MenuSection::Windows, QStringLiteral("&History..."),
                                         QStringLiteral("MenuFileHistory"));
    connect(history, &QAction::triggered, this, &ArchiveSession::ShowHistory);
    // Both windows need an archive location; without one the items are disabled, and the show
    // methods return at once.
    passes->setEnabled(location_.has_value());
    history->setEnabled(location_.has_value());
}

void ArchiveSession::NewPass() {
    current_->NewPass();
    // CurrentPass starts its new pass before the box is emptied.
    face_.Replace({});
}

void ArchiveSession::ShowPasses() {
    // The Passes window also needs the writer. It is made once and then only shown again.
    if (!location_ || !writer_)
        return;
    if (passes_ == nullptr) {
        passes_ = new PassesWindow(*location_, *writer_);
        // A pass that cannot be read is said in the window that asked for
        // it, or on the status line once that window is gone.
        const auto sayThere = [this](const QString& text) {
            passes_ ? passes_->Say(text) : Say(text);
        };
        connect(passes_, &PassesWindow::OpenRequested, this,
                [this, sayThere](qint64 id) { OpenPass(id, sayThere); });
        connect(
            passes_, &PassesWindow::RestoreRequested, this,
            [this, sayThere](qint64 id, qint64 version) { RestoreVersion(id, version, sayThere); });
        connect(passes_, &PassesWindow::OpenRecordingsRequested, this,
                &ArchiveSession::RecordingsRequested);
        // The window asks for the archived id of the pass in the box; the Deleting handler treats
        // 0 as meaning the box holds no archived pass.
        passes_->passInBox = [this] { return current_->ArchivedId(); };
        connect(passes_, &PassesWindow::Deleting, this, [this](const QList<qint64>& ids) {
            const qint64 inBox = current_->ArchivedId();
            // Nothing happens unless the pass in the box is among those being deleted.
            if (inBox == 0 || !ids.contains(inBox))
                return;
            // The box keeps its text, but the pass no longer has an archive id.
            current_->Forget();
            Say(QStringLiteral("The deleted pass stays in the box but is no longer archived; "
                               "editing it archives it as a new pass"));
        });
        PlaceBeside(*passes_, face_.Window());
    }
    passes_->show();
    passes_->raise();
    passes_->activateWindow();
}

void ArchiveSession::ShowHistory() {
    if (!location_)
        return;
    if (history_ == nullptr) {
        history_ = new HistoryWindow(*location_);
        connect(history_, &HistoryWindow::OpenRequested, this, [this](qint64 id) {
            OpenPass(id,
                     [this](const QString& text) { history_ ? history_->Say(text) : Say(text); });
        });
        PlaceBeside(*history_, face_.Window());
        if (writer_)
            connect(writer_.get(), &ArchiveWriter::PassArchived, history_, [this] {
                if (history_->isVisible())
                    history_->RefreshSoon();
            });
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
    // Every show refreshes the list, so reopening the window shows the archive as it is now.
    history_->Refresh();
}

void ArchiveSession::LiveTextArrived(const QString& crlfPiece, const QDateTime& utc,
                                     const QString& source) {
    // A source the table does not name cannot be archived as what it is:
    // that is said; its text stays in the pass without source and times.
    if (const std::optional<PassSource> kind = SourceOfKind(source))
        current_->Arrived(crlfPiece, utc, *kind);
    else
        Say(QStringLiteral("source \"%1\" is not in the source table: its text is archived "
                           "without its source and arrival times")
                .arg(source));
}

void ArchiveSession::PassAudio(const QString& path) {
    current_->SetAudio(path);
}

void ArchiveSession::OpenPass(qint64 id, std::function<void(const QString&)> sayTrouble) {
    // Version id 0 stands for the pass itself rather than one of its versions.
    ReadPass(id, 0, std::move(sayTrouble));
}

void ArchiveSession::RestoreVersion(qint64 passId, qint64 versionId,
                                    std::function<void(const QString&)> sayTrouble) {
    ReadPass(passId, versionId, std::move(sayTrouble));
}

void ArchiveSession::ReadPass(qint64 id, qint64 versionId,
                              std::function<void(const QString&)> sayTrouble) {
    if (!location_)
        return;
    // The reader is made on the first read and is owned by the session through its Qt parent.
    if (reader_ == nullptr)
        reader_ = new ArchiveReader(*location_, this);
    struct Loaded {
        std::optional<ArchivedPass> pass;
        QString error;
    };
    // The first function reads through an ArchiveConnection and returns a Loaded; the second
    // receives it, with the session as context.
    reader_->Ask<Loaded>(
        this,
        [id, versionId](ArchiveConnection& c) {
            // The error stays empty here and is read from the connection only if the pass ends up
            // missing.
            Loaded loaded{LoadPass(c, id), {}};
            if (loaded.pass && versionId != 0) {
                const auto versions = LoadVersions(c, id);
                const auto found =
                    versions ? std::find_if(versions->begin(), versions->end(),
                                            [&](const PassVersion& v) { return v.id == versionId; })
                             : QList<PassVersion>::const_iterator{};
                // When the versions cannot be read, the pass is dropped so that the connection's
                // error is reported instead.
                if (!versions) {
                    loaded.pass.reset();
                } else if (found == versions->end()) {
                    // Fail records the message, so c.Error() returns it below.
                    c.Fail(QStringLiteral("that version of pass %1 is no longer kept").arg(id));
                    loaded.pass.reset();
                } else {
                    // The version becomes the text; what the pass held is
                    // kept as a version when it is written.
                    loaded.pass->archivedText = loaded.pass->text;
                    loaded.pass->text = found->text;
                    // The stored arrival times belonged to the replaced text and are dropped along
                    // with it.
                    loaded.pass->lineArrivals.clear();
                }
            }
            if (!loaded.pass)
                loaded.error = c.Error();
            return loaded;
        },
        [this, versionId, sayTrouble = std::move(sayTrouble)](const Loaded& loaded) {
            // A read answered after the end is ignored, so neither the box nor CurrentPass changes
            // then.
            if (finished_)
                return;
            if (!loaded.pass) {
                const QString text = UnavailableText(loaded.error);
                // When no sayTrouble was given, the problem goes to the status line.
                sayTrouble ? sayTrouble(text) : Say(text);
                return;
            }
            // CurrentPass takes the pass before the box shows it; the box replacement is muted, so
            // it does not come back as an edit.
            current_->Continue(*loaded.pass);
            ShowInBox(loaded.pass->text);
            if (versionId != 0)
                SayEverywhere(QStringLiteral("Pass %1 restored; the text it replaced is kept as "
                                             "a version")
                                  .arg(loaded.pass->id));
        });
}

void ArchiveSession::SayEverywhere(const QString& text) {
    // After the end, nothing more is said.
    if (finished_)
        return;
    Say(text);
    if (passes_ && passes_->isVisible())
        passes_->Say(text);
}

void ArchiveSession::ShowPass(const PassSnapshot& pass) {
    // Unlike ReadPass, which uses Continue, a snapshot is handed over with Take.
    current_->Take(pass);
    ShowInBox(pass.text);
}

void ArchiveSession::ShowInBox(const QString& text) {
    muted_ = true;
    face_.Replace(text, true);
    muted_ = false;
    face_.Raise();
}

bool ArchiveSession::Finish(std::chrono::milliseconds timeout) {
    // Once: every way out leads here through the window's shutdown.
    if (finished_)
        return finishedOk_;
    finished_ = true;
    // The last text goes to the writer before the writer is ended.
    current_->Flush();
    if (!writer_)
        return finishedOk_ = true;
    // The writer is ended within `timeout`, with the unarchived folder as the place for what is
    // left; the report says what happened.
    const EndReport end = EndWriter(*writer_, UnarchivedFolder(), timeout);
    const QString text = end.Text();
    if (!text.isEmpty()) {
        Say(text);
        // The report also goes to standard error, where it remains after the window has closed.
        std::fprintf(stderr, "kestivo: %s\n", text.toLocal8Bit().constData());
    }
    // The window says it before it closes, while the box still holds the text.
    if (!end.lost.isEmpty())
        sayLoss(text);
    return finishedOk_ = end.AllArchived();
}

void ArchiveSession::KeepAsideAtOnce() {
    // Shares finished_ with Finish: whichever runs first does the ending, and the other does
    // nothing.
    if (finished_)
        return;
    finished_ = true;
    current_->Flush();
    if (!writer_)
        return;
    // Nothing is waited for: the unwritten texts are taken from the writer and kept aside in the
    // folder at once. The report goes only to standard error.
    const QString text = KeepAside(UnarchivedFolder(), writer_->TakeUnwritten()).Text();
    if (!text.isEmpty())
        std::fprintf(stderr, "kestivo: %s\n", text.toLocal8Bit().constData());
}

void ArchiveSession::Say(const QString& text) {
    // said_ lets the Available handler clear only a message that the session itself showed.
    said_ = text;
    face_.Say(text);
}

} // namespace kestivo::ui
