#include "kestivo/ui/follow_controller.h"

#include "input_long_lines.h"
#include "kestivo/ui/form1.h"

#include "kestivo/file_follower.h"
#include "kestivo/fldigi_client.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace kestivo::ui {

FollowController* FollowController::Install(Form1& form) {
    auto* box = form.findChild<QPlainTextEdit*>(QStringLiteral("Text8"));
    auto* status = form.findChild<QLineEdit*>(QStringLiteral("Text7"));
    auto* file = form.findChild<QMenu*>(QStringLiteral("MnuFile"));
    auto* exit = form.findChild<QAction*>(QStringLiteral("MenuFileExit"));
    if (box == nullptr || status == nullptr || file == nullptr || exit == nullptr)
        qFatal("following: the window has no input box, status line or File menu");
    auto* following = new FollowController(*box, *status, *file, exit, &form);
    if (const std::optional<std::string>& fldigi = form.FileSettings().fldigi)
        following->SetFldigiSetting(QString::fromStdString(*fldigi));
    // Closing the window (File > Exit, or quitting on SIGTERM and SIGINT,
    // which closes the windows first) ends following before the archive
    // takes the pass, so that what the line maker held back is in it.
    form.installEventFilter(following);
    return following;
}

FollowController::FollowController(QPlainTextEdit& box, QLineEdit& statusLine, QMenu& fileMenu,
                                   QAction* before, QObject* parent)
    : QObject(parent), box_(box), statusLine_(statusLine) {
    followFile_ = new QAction(QStringLiteral("Follow File..."), &fileMenu);
    followFile_->setObjectName(QStringLiteral("MenuFileFollowFile"));
    followFile_->setCheckable(true);
    followFldigi_ = new QAction(QStringLiteral("Follow fldigi"), &fileMenu);
    followFldigi_->setObjectName(QStringLiteral("MenuFileFollowFldigi"));
    followFldigi_->setCheckable(true);
    fileMenu.insertAction(before, followFile_);
    fileMenu.insertAction(before, followFldigi_);
    fileMenu.insertSeparator(before);
    // An item stops following when its source is the one followed, and
    // otherwise starts following it; the checks then say what is followed.
    auto toggle = [this](QAction* item, const QString& kind, auto start) {
        connect(item, &QAction::triggered, this, [this, item, kind, start] {
            if (source_ && source_->kind() == kind)
                Stop();
            else
                start();
            UpdateChecks(source_ && source_->kind() == kind ? item : nullptr);
        });
    };
    toggle(followFile_, QStringLiteral("follow"), [this] { ChooseFile(); });
    toggle(followFldigi_, QStringLiteral("fldigi"), [this] { FollowFldigi({}); });
}

FollowController::~FollowController() {
    if (source_)
        source_->stop();
}

void FollowController::FollowFile(const QString& path) {
    Follow(std::make_unique<live::FileFollower>(path), followFile_);
}

bool FollowController::FollowFldigi(const QString& address) {
    const QString text = !address.isEmpty() ? address : fldigiSetting_;
    live::FldigiAddress where;
    if (!text.isEmpty()) {
        const std::optional<live::FldigiAddress> parsed = live::ParseFldigiAddress(text);
        if (!parsed) {
            statusLine_.setText(QStringLiteral("fldigi address %1 cannot be read").arg(text));
            return false;
        }
        where = *parsed;
    }
    Follow(std::make_unique<live::FldigiClient>(where), followFldigi_);
    return true;
}

void FollowController::Stop() {
    if (!source_)
        return;
    source_->stop();
    FinishLines();
    source_.reset();
    statusLine_.clear();
    UpdateChecks(nullptr);
}

void FollowController::Follow(std::unique_ptr<live::TextSource> source, QAction* item) {
    Stop();
    source_ = std::move(source);
    lines_ = LineMaker();
    firstPass_ = true;
    connect(source_.get(), &live::TextSource::newPass, this, &FollowController::OnNewPass);
    connect(source_.get(), &live::TextSource::textArrived, this, &FollowController::OnText);
    connect(source_.get(), &live::TextSource::statusChanged, &statusLine_, &QLineEdit::setText);
    // A source that could not be read at first (no file yet, fldigi not up)
    // finds text later that arrived since.
    connect(source_.get(), &live::TextSource::statusChanged, this, [this] {
        if (source_ && source_->state() == live::TextSource::State::Waiting)
            firstPass_ = false;
    });
    UpdateChecks(item);
    source_->start();
}

void FollowController::OnNewPass(const QString& text) {
    FinishLines(); // the pass that ends keeps its last characters
    lines_ = LineMaker();
    made_.clear();
    lines_.Feed(text.toStdU16String(), made_);
    // Replacing the whole text ends the earlier pass (the archive keeps it).
    box_.setPlainText(QString::fromStdU16String(made_));
    const bool found = firstPass_;
    firstPass_ = false;
    emit TextReceived(found ? QString() : CrLfTextFrom(0), QDateTime::currentDateTimeUtc(),
                      source_->kind());
}

void FollowController::OnText(const QString& text) {
    made_.clear();
    lines_.Feed(text.toStdU16String(), made_);
    AppendAtEnd(QString::fromStdU16String(made_));
}

void FollowController::FinishLines() {
    made_.clear();
    lines_.Finish(made_);
    AppendAtEnd(QString::fromStdU16String(made_));
}

void FollowController::AppendAtEnd(const QString& text) {
    if (text.isEmpty())
        return; // held back until the next piece tells where the line breaks go
    const QTextCursor view = box_.textCursor();
    const bool cursorAtEnd = view.atEnd() && !view.hasSelection();
    QScrollBar* vertical = box_.verticalScrollBar();
    QScrollBar* horizontal = box_.horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();

    QTextCursor end(box_.document());
    end.movePosition(QTextCursor::End);
    const int start = end.position();
    end.insertText(text);

    if (cursorAtEnd) {
        box_.moveCursor(QTextCursor::End);
        box_.ensureCursorVisible();
    } else {
        QTextCursor kept(box_.document());
        kept.setPosition(view.anchor());
        kept.setPosition(view.position(), QTextCursor::KeepAnchor);
        box_.setTextCursor(kept);
        vertical->setValue(top);
        horizontal->setValue(left);
    }
    if (source_)
        emit TextReceived(CrLfTextFrom(start), QDateTime::currentDateTimeUtc(), source_->kind());
}

QString FollowController::CrLfTextFrom(int position) const {
    QTextCursor piece(box_.document());
    piece.setPosition(position);
    piece.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // A long line the box holds in pieces is one line of the pass.
    return WithoutJoins(piece, piece.selectedText())
        .replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

void FollowController::ChooseFile() {
    const QString path = QFileDialog::getOpenFileName(box_.window(), QStringLiteral("Follow File"));
    if (!path.isEmpty())
        FollowFile(path);
}

void FollowController::UpdateChecks(QAction* checked) {
    followFile_->setChecked(checked == followFile_);
    followFldigi_->setChecked(checked == followFldigi_);
}

bool FollowController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == box_.window())
        Stop();
    return QObject::eventFilter(watched, event);
}

} // namespace kestivo::ui
