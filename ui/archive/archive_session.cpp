#include "kestivo/ui/archive_session.h"

#include "kestivo/ui/history_window.h"
#include "kestivo/ui/passes_window.h"
#include "kestivo/ui/quit_signals.h"
#include "kestivo/ui/window_face.h"

#include "kestivo/archive/csv_export.h"
#include "kestivo/archive/pass_queries.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>

namespace kestivo::ui {

using namespace archive;

QString UnarchivedFolder() {
    return QFileInfo(DefaultArchiveFile()).absolutePath() + QStringLiteral("/unarchived");
}

ArchiveSession* ArchiveSession::Install(WindowFace& face) {
    const settings::Settings& read = face.Settings();
    auto* session = new ArchiveSession(face, read.archive, read.station, &face);
    QuitOnTerminationSignals();
    return session;
}

ArchiveSession::ArchiveSession(WindowFace& face, const std::optional<std::string>& archive,
                               const std::optional<std::string>& station, QObject* parent)
    : QObject(parent), face_(face) {
    const ArchiveSetting setting = ParseArchiveSetting(archive);
    if (!setting.error.isEmpty())
        Say(UnavailableText(setting.error));
    location_ = setting.location;
    if (location_) {
        writer_ = std::make_unique<ArchiveWriter>(WriterConfig{*location_, StationName(station)});
        connect(writer_.get(), &ArchiveWriter::Unavailable, this, &ArchiveSession::Say);
        connect(writer_.get(), &ArchiveWriter::Available, this, [this] {
            // The outage is over: its message goes if nothing else replaced it.
            if (!said_.isEmpty() && face_.Said() == said_)
                face_.Say({});
        });
    }
    current_ = new CurrentPass(
        writer_.get(), [this] { return face_.InputText(); }, this);
    FeedBox();
    AddMenuItems();
    // The pass is handed over once the source stopped, then the archive
    // writes what it holds; once, whichever way the program is left.
    QPointer<ArchiveSession> self(this);
    face_.OnShutdown(ShutdownStep::FlushPass, [self] {
        if (self)
            self->current_->Flush();
    });
    face_.OnShutdown(ShutdownStep::FinishArchive, [self] {
        if (self)
            self->Finish();
    });
}

ArchiveSession::~ArchiveSession() {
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
        if (!muted_)
            current_->Edited(BoxEdit{edit.position, edit.removed, edit.added, edit.length});
    });
}

void ArchiveSession::AddMenuItems() {
    QAction* newPass = face_.AddMenuItem(MenuSection::Pass, QStringLiteral("New Pass"),
                                         QStringLiteral("MenuFileNewPass"));
    newPass->setShortcut(QKeySequence::New);
    connect(newPass, &QAction::triggered, this, &ArchiveSession::NewPass);
    QAction* passes = face_.AddMenuItem(MenuSection::Windows, QStringLiteral("Passes..."),
                                        QStringLiteral("MenuFilePasses"));
    connect(passes, &QAction::triggered, this, &ArchiveSession::ShowPasses);
    QAction* history = face_.AddMenuItem(MenuSection::Windows, QStringLiteral("History..."),
                                         QStringLiteral("MenuFileHistory"));
    connect(history, &QAction::triggered, this, &ArchiveSession::ShowHistory);
    passes->setEnabled(location_.has_value());
    history->setEnabled(location_.has_value());
}

void ArchiveSession::NewPass() {
    current_->NewPass();
    face_.Replace({});
}

void ArchiveSession::ShowPasses() {
    if (!location_ || !writer_)
        return;
    if (passes_ == nullptr) {
        passes_ = new PassesWindow(*location_, *writer_);
        connect(passes_, &PassesWindow::OpenRequested, this, &ArchiveSession::OpenPass);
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
        connect(history_, &HistoryWindow::OpenRequested, this, &ArchiveSession::OpenPass);
        if (writer_)
            connect(writer_.get(), &ArchiveWriter::PassArchived, history_, [this] {
                if (history_->isVisible())
                    history_->RefreshSoon();
            });
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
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

bool ArchiveSession::OpenPass(qint64 id) {
    if (!location_)
        return false;
    ArchiveConnection reader(*location_, QStringLiteral("open"));
    const std::optional<ArchivedPass> pass = LoadPass(reader, id);
    if (!pass) {
        Say(UnavailableText(reader.Error()));
        return false;
    }
    current_->Continue(*pass);
    ShowInBox(pass->text);
    return true;
}

void ArchiveSession::ShowPass(const PassSnapshot& pass) {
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
    current_->Flush();
    if (!writer_)
        return true;
    if (writer_->Flush(timeout))
        return true;
    SaveUnwritten();
    return false;
}

void ArchiveSession::SaveUnwritten() {
    // Taken out of the writer's queue, so that a later Finish or an archive
    // that comes back does not keep them twice; a pass whose file cannot be
    // written goes back to the queue.
    const QList<PassSnapshot> passes = writer_->TakeUnwritten();
    if (passes.isEmpty())
        return;
    const QString folder = UnarchivedFolder();
    QDir().mkpath(folder);
    int saved = 0;
    for (const PassSnapshot& pass : passes) {
        const QString name = QStringLiteral("%1/pass-%2-%3.txt")
                                 .arg(folder, UtcText(pass.receivedUtc).remove(QLatin1Char(':')))
                                 .arg(pass.key);
        QString error;
        const bool written = SaveAtomically(
            name,
            [&](QIODevice& out, QString&) {
                const QByteArray utf8 = pass.text.toUtf8();
                return out.write(utf8) == utf8.size();
            },
            error);
        if (written)
            ++saved;
        else
            writer_->Submit(pass);
    }
    std::fprintf(stderr, "kestivo: %d pass(es) could not be archived; %d saved in %s\n",
                 static_cast<int>(passes.size()), saved, qPrintable(folder));
}

void ArchiveSession::Say(const QString& text) {
    said_ = text;
    face_.Say(text);
}

} // namespace kestivo::ui
