#include "archive/archive_session.h"

#include "archive/history_window.h"
#include "archive/passes_window.h"
#include "form1.h"
#include "input_long_lines.h"

#include "kestivo/archive/archive_end.h"
#include "kestivo/archive/pass_queries.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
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
    return new ArchiveSession(form, read.archive, read.station, &form);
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
        // After the end, its report stays on the status line.
        for (auto said : {&ArchiveWriter::Unavailable, &ArchiveWriter::Notice})
            connect(writer_.get(), said, this, [this](const QString& text) {
                if (!finished_)
                    Say(text);
            });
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
    sayLoss = [this](const QString& text) {
        QMessageBox::critical(&form_, QStringLiteral("Kestivo"),
                              text + QStringLiteral("\n\nCopy the text from the box now if you "
                                                    "need it."));
    };
    FeedBox();
    AddMenuItems();
    form.installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Finish(); });
    OnAbruptExit([this] { KeepAsideAtOnce(); });
}

ArchiveSession::~ArchiveSession() {
    OnAbruptExit({});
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
    if (const std::optional<PassSource> kind = SourceFromName(source))
        current_->Arrived(crlfPiece, utc, *kind);
}

void ArchiveSession::OpenPass(qint64 id) {
    if (!location_ || box_ == nullptr)
        return;
    if (reader_ == nullptr)
        reader_ = new ArchiveReader(*location_, this);
    struct Loaded {
        std::optional<ArchivedPass> pass;
        QString error;
    };
    reader_->Ask<Loaded>(
        this,
        [id](ArchiveConnection& c) {
            Loaded loaded{LoadPass(c, id), {}};
            if (!loaded.pass)
                loaded.error = c.Error();
            return loaded;
        },
        [this](const Loaded& loaded) {
            if (finished_)
                return;
            if (!loaded.pass) {
                Say(UnavailableText(loaded.error));
                return;
            }
            current_->Continue(*loaded.pass);
            ShowInBox(loaded.pass->text);
        });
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
    // Once: the window's close and the end of the event loop both lead here.
    if (finished_)
        return finishedOk_;
    finished_ = true;
    current_->Flush();
    if (!writer_)
        return finishedOk_ = true;
    const EndReport end = EndWriter(*writer_, UnarchivedFolder(), timeout);
    const QString text = end.Text();
    if (!text.isEmpty()) {
        Say(text);
        std::fprintf(stderr, "kestivo: %s\n", text.toLocal8Bit().constData());
    }
    // The window says it before it closes, while the box still holds the text.
    if (!end.lost.isEmpty())
        sayLoss(text);
    return finishedOk_ = end.AllArchived();
}

void ArchiveSession::KeepAsideAtOnce() {
    if (finished_)
        return;
    finished_ = true;
    current_->Flush();
    if (!writer_)
        return;
    const QString text = KeepAside(UnarchivedFolder(), writer_->TakeUnwritten()).Text();
    if (!text.isEmpty())
        std::fprintf(stderr, "kestivo: %s\n", text.toLocal8Bit().constData());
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
