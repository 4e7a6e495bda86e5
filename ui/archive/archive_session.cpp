#include "archive/archive_session.h"

#include "archive/count_text.h"
#include "archive/history_window.h"
#include "archive/passes_window.h"
#include "archive/quit_signals.h"
#include "archive/window_placement.h"
#include "form1.h"
#include "input_long_lines.h"

#include "kestivo/archive/csv_export.h"
#include "kestivo/archive/pass_queries.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <cstdio>

namespace kestivo::ui {

using namespace archive;

QString UnarchivedFolder() {
    return QFileInfo(DefaultArchiveFile()).absolutePath() + QStringLiteral("/unarchived");
}

ArchiveSession* ArchiveSession::Install(Form1& form) {
    const settings::Settings& read = form.FileSettings();
    auto* session = new ArchiveSession(form, read.archive, read.station, &form);
    QuitOnTerminationSignals();
    return session;
}

ArchiveSession::ArchiveSession(Form1& form, const std::optional<std::string>& archive,
                               const std::optional<std::string>& station, QObject* parent)
    : QObject(parent), form_(form) {
    box_ = form.findChild<QPlainTextEdit*>(QStringLiteral("Text8"));
    status_ = form.findChild<QLineEdit*>(QStringLiteral("Text7"));

    const ArchiveSetting setting = ParseArchiveSetting(archive);
    if (!setting.error.isEmpty())
        Say(UnavailableText(setting.error));
    location_ = setting.location;
    if (location_) {
        writer_ = std::make_unique<ArchiveWriter>(WriterConfig{*location_, StationName(station)});
        connect(writer_.get(), &ArchiveWriter::Unavailable, this, &ArchiveSession::Say);
        connect(writer_.get(), &ArchiveWriter::Available, this, [this] {
            // The outage is over: its message goes if nothing else replaced it.
            if (status_ != nullptr && !said_.isEmpty() && status_->text() == said_)
                status_->clear();
        });
    }
    current_ = new CurrentPass(
        writer_.get(),
        [this] {
            const std::u16string& text = form_.InputText();
            return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        },
        this);
    FeedBox();
    AddMenuItems();
    form.installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Finish(); });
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
    if (box_ == nullptr)
        return;
    QTextDocument* document = box_->document();
    connect(document, &QTextDocument::contentsChange, this,
            [this, document](int position, int removed, int added) {
                if (muted_)
                    return;
                // A long line cut into pieces anew is the same text.
                if (IsRecut(*document)) {
                    current_->Recounted(document->characterCount() - 1);
                    return;
                }
                current_->Edited(BoxEdit{position, removed, added, document->characterCount() - 1});
            });
}

void ArchiveSession::AddMenuItems() {
    auto* file = form_.findChild<QMenu*>(QStringLiteral("MnuFile"));
    auto* exit = form_.findChild<QAction*>(QStringLiteral("MenuFileExit"));
    if (file == nullptr || exit == nullptr)
        return;
    auto add = [&](const char* caption, const char* name) {
        auto* action = new QAction(QString::fromLatin1(caption), file);
        action->setObjectName(QString::fromLatin1(name));
        file->insertAction(exit, action);
        return action;
    };
    QAction* newPass = add("New Pass", "MenuFileNewPass");
    newPass->setShortcut(QKeySequence::New);
    newPass->setShortcutContext(Qt::WindowShortcut);
    connect(newPass, &QAction::triggered, this, &ArchiveSession::NewPass);
    QAction* passes = add("Passes...", "MenuFilePasses");
    connect(passes, &QAction::triggered, this, &ArchiveSession::ShowPasses);
    QAction* history = add("History...", "MenuFileHistory");
    connect(history, &QAction::triggered, this, &ArchiveSession::ShowHistory);
    passes->setEnabled(location_.has_value());
    history->setEnabled(location_.has_value());
    file->insertSeparator(exit);
}

void ArchiveSession::NewPass() {
    current_->NewPass();
    if (box_ != nullptr)
        box_->clear();
}

void ArchiveSession::ShowPasses() {
    if (!location_ || !writer_)
        return;
    if (passes_ == nullptr) {
        passes_ = new PassesWindow(*location_, *writer_);
        connect(passes_, &PassesWindow::OpenRequested, this, [this](qint64 id) {
            OpenPass(id, [this](const QString& text) { passes_->Say(text); });
        });
        PlaceBeside(*passes_, form_);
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
            OpenPass(id, [this](const QString& text) { history_->Say(text); });
        });
        PlaceBeside(*history_, form_);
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
    if (const std::optional<PassSource> kind = SourceFromName(source))
        current_->Arrived(crlfPiece, utc, *kind);
}

bool ArchiveSession::OpenPass(qint64 id, const std::function<void(const QString&)>& sayTrouble) {
    if (!location_ || box_ == nullptr)
        return false;
    ArchiveConnection reader(*location_, QStringLiteral("open"));
    const std::optional<ArchivedPass> pass = LoadPass(reader, id);
    if (!pass) {
        const QString text = UnavailableText(reader.Error());
        sayTrouble ? sayTrouble(text) : Say(text);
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
    if (box_ == nullptr)
        return;
    muted_ = true;
    box_->setPlainText(text);
    muted_ = false;
    box_->moveCursor(QTextCursor::End);
    form_.raise();
    form_.activateWindow();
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
    std::fprintf(
        stderr, "kestivo: %s could not be archived; %d saved in %s\n",
        qPrintable(CountText(passes.size(), QStringLiteral("pass"), QStringLiteral("passes"))),
        saved, qPrintable(folder));
}

void ArchiveSession::Say(const QString& text) {
    said_ = text;
    if (status_ != nullptr)
        status_->setText(text);
}

bool ArchiveSession::eventFilter(QObject* watched, QEvent* event) {
    // Closing the main window is a way out: the pass goes to the archive
    // even if another window keeps the program running.
    if (watched == &form_ && event->type() == QEvent::Close)
        Finish();
    return QObject::eventFilter(watched, event);
}

} // namespace kestivo::ui
