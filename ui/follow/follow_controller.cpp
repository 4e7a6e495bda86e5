#include "kestivo/ui/follow_controller.h"

#include "audio_input_dialog.h"

#include "kestivo/settings_file.h"
#include "kestivo/source_kinds.h"
#include "kestivo/ui/window_face.h"
#include "stamped_lines.h"

#include <QAction>
#include <QFileDialog>
#include <QPointer>

namespace kestivo::ui {

FollowController* FollowController::Install(WindowFace& face) {
    auto* following = new FollowController(face, &face);
    QPointer<FollowController> self(following);
    face.OnShutdown(ShutdownStep::StopSource, [self] {
        if (self)
            self->Stop();
    });
    return following;
}

FollowController::FollowController(WindowFace& face, QObject* parent)
    : QObject(parent), face_(face), settings_(face.Settings()),
      lines_(std::make_unique<StampedLines>()) {
    for (const live::SourceKind& row : live::SourceKinds()) {
        if (row.menuText.isEmpty() || !row.make)
            continue;
        QAction* item = face_.AddMenuItem(MenuSection::Sources, row.menuText, row.menuName);
        item->setCheckable(true);
        items_[row.name] = item;
        connect(item, &QAction::triggered, this, [this, kind = row.name] { Chosen(kind); });
    }
}

FollowController::~FollowController() {
    if (source_)
        source_->stop();
}

// An item stops following when its source is the one followed, and
// otherwise starts following it; the checks then say what is followed.
void FollowController::Chosen(const QString& kind) {
    const live::SourceKind* row = live::FindSourceKind(kind);
    if (source_ && source_->kind() == kind) {
        Stop();
    } else if (row != nullptr && row->asks == live::SourceKind::Asks::AudioInput) {
        const QString before =
            settings_.audioInput ? QString::fromStdString(*settings_.audioInput) : QString();
        if (const std::optional<QString> input = AskAudioInput(&face_.Window(), before)) {
            KeepAudioInput(*input);
            Follow(kind, *input);
        }
    } else if (row != nullptr && row->asksForFile) {
        const QString path =
            QFileDialog::getOpenFileName(&face_.Window(), WithoutMnemonic(row->menuText));
        if (!path.isEmpty())
            Follow(kind, path);
    } else {
        Follow(kind, {});
    }
    UpdateChecks();
}

bool FollowController::Follow(const QString& kind, const QString& target) {
    const live::SourceKind* row = live::FindSourceKind(kind);
    if (row == nullptr || !row->make) {
        face_.Say(QStringLiteral("%1 is no source that can be followed").arg(kind));
        return false;
    }
    live::MadeSource made = row->make(target, settings_);
    if (!made.source) {
        face_.Say(made.error);
        UpdateChecks();
        return false;
    }
    if (settings_.passGapMinutes)
        made.source->setPassGap(std::chrono::minutes(*settings_.passGapMinutes));
    Start(std::move(made.source));
    return true;
}

void FollowController::KeepAudioInput(const QString& input) {
    settings_.audioInput = input.toStdString();
    const QString path = settingsFile_.isEmpty() ? settings::SettingsFilePath() : settingsFile_;
    if (const QString error = settings::WriteSetting(path, "AUDIO_INPUT", input); !error.isEmpty())
        face_.Say(QStringLiteral("the audio input is not kept for next time: %1").arg(error));
}

void FollowController::FollowFile(const QString& path) {
    Follow(QStringLiteral("follow"), path);
}

bool FollowController::FollowFldigi(const QString& address) {
    return Follow(QStringLiteral("fldigi"), address);
}

void FollowController::Stop() {
    if (!source_)
        return;
    source_->stop();
    FinishLines();
    source_.reset();
    face_.Say({});
    UpdateChecks();
    emit SourceChanged(nullptr);
}

void FollowController::Start(std::unique_ptr<live::TextSource> source) {
    Stop();
    source_ = std::move(source);
    lines_->Reset();
    firstPass_ = true;
    connect(source_.get(), &live::TextSource::newPass, this, &FollowController::OnNewPass);
    connect(source_.get(), &live::TextSource::textArrived, this, &FollowController::OnText);
    connect(source_.get(), &live::TextSource::statusChanged, &face_, &WindowFace::Say);
    // A source that could not be read at first (no file yet, fldigi not up)
    // finds text later that arrived since.
    connect(source_.get(), &live::TextSource::statusChanged, this, [this] {
        if (source_ && source_->state() == live::TextSource::State::Waiting)
            firstPass_ = false;
    });
    UpdateChecks();
    emit SourceChanged(source_.get());
    source_->start();
}

void FollowController::OnNewPass(const QString& text) {
    FinishLines(); // the pass that ends keeps its last characters
    const QDateTime now = ArrivalTime();
    lines_->Reset();
    QString made;
    for (const StampedPiece& piece : lines_->Feed(text.toStdU16String(), now))
        made += piece.text;
    // Replacing the whole text ends the earlier pass (the archive keeps it).
    // The newest line shows, and so do the lines that arrive after it.
    face_.Replace(made, true);
    const bool found = firstPass_;
    firstPass_ = false;
    emit TextReceived(found ? QString() : face_.InputText(), now, source_->kind());
}

void FollowController::OnText(const QString& text) {
    AppendAtEnd(lines_->Feed(text.toStdU16String(), ArrivalTime()));
}

void FollowController::FinishLines() {
    AppendAtEnd(lines_->Finish());
}

void FollowController::AppendAtEnd(const std::vector<StampedPiece>& pieces) {
    // Nothing while the line maker holds the text back until the next
    // piece tells where the line breaks go.
    for (const StampedPiece& piece : pieces) {
        const QString appended = face_.Append(piece.text);
        if (source_)
            emit TextReceived(appended, piece.utc, source_->kind());
    }
}

void FollowController::SetClock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
}

QDateTime FollowController::ArrivalTime() const {
    // A source that knows when its text was heard (audio) says so; the
    // others' text arrives now.
    const QDateTime heard = source_ ? source_->textTime() : QDateTime();
    return heard.isValid() ? heard : clock_();
}

void FollowController::UpdateChecks() {
    for (const auto& [kind, item] : items_)
        item->setChecked(source_ && source_->kind() == kind);
}

} // namespace kestivo::ui
