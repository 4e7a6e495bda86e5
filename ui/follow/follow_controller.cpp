#include "follow_controller.h"

#include "kestivo/file_follower.h"
#include "kestivo/fldigi_client.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace kestivo::ui {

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
    connect(followFile_, &QAction::triggered, this, [this] {
        if (source_ && source_->kind() == QLatin1String("follow"))
            Stop();
        else
            ChooseFile();
        UpdateChecks(source_ && source_->kind() == QLatin1String("follow") ? followFile_ : nullptr);
    });
    connect(followFldigi_, &QAction::triggered, this, [this] {
        if (source_ && source_->kind() == QLatin1String("fldigi"))
            Stop();
        else
            FollowFldigi({});
        UpdateChecks(source_ && source_->kind() == QLatin1String("fldigi") ? followFldigi_
                                                                           : nullptr);
    });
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
    source_.reset();
    statusLine_.clear();
    UpdateChecks(nullptr);
}

void FollowController::Follow(std::unique_ptr<live::TextSource> source, QAction* item) {
    Stop();
    source_ = std::move(source);
    connect(source_.get(), &live::TextSource::newPass, this, &FollowController::OnNewPass);
    connect(source_.get(), &live::TextSource::textArrived, this, &FollowController::OnText);
    connect(source_.get(), &live::TextSource::statusChanged, &statusLine_, &QLineEdit::setText);
    UpdateChecks(item);
    source_->start();
}

void FollowController::OnNewPass(const QString& text) {
    lines_ = LineMaker();
    passKind_ = source_ ? source_->kind() : QString();
    arrivals_.clear();
    made_.clear();
    lines_.Feed(text.toStdU16String(), made_);
    box_.setPlainText(QString::fromStdU16String(made_));
    arrivals_.push_back({QDateTime::currentDateTimeUtc(), box_.document()->characterCount() - 1});
}

void FollowController::OnText(const QString& text) {
    made_.clear();
    lines_.Feed(text.toStdU16String(), made_);
    if (made_.empty())
        return; // held back until the next piece tells where the line breaks go
    AppendAtEnd(QString::fromStdU16String(made_));
    arrivals_.push_back({QDateTime::currentDateTimeUtc(), box_.document()->characterCount() - 1});
}

void FollowController::AppendAtEnd(const QString& text) {
    const QTextCursor view = box_.textCursor();
    const bool cursorAtEnd = view.atEnd() && !view.hasSelection();
    QScrollBar* vertical = box_.verticalScrollBar();
    QScrollBar* horizontal = box_.horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();

    QTextCursor end(box_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);

    if (cursorAtEnd) {
        box_.moveCursor(QTextCursor::End);
        box_.ensureCursorVisible();
        return;
    }
    QTextCursor kept(box_.document());
    kept.setPosition(view.anchor());
    kept.setPosition(view.position(), QTextCursor::KeepAnchor);
    box_.setTextCursor(kept);
    vertical->setValue(top);
    horizontal->setValue(left);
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

} // namespace kestivo::ui
