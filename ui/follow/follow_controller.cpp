#include "kestivo/ui/follow_controller.h"

#include "kestivo/ui/window_face.h"

#include "kestivo/file_follower.h"
#include "kestivo/fldigi_client.h"

#include <QAction>
#include <QFileDialog>
#include <QPointer>

namespace kestivo::ui {

FollowController* FollowController::Install(WindowFace& face) {
    auto* following = new FollowController(face, &face);
    if (const std::optional<std::string>& fldigi = face.Settings().fldigi)
        following->SetFldigiSetting(QString::fromStdString(*fldigi));
    QPointer<FollowController> self(following);
    face.OnShutdown(ShutdownStep::StopSource, [self] {
        if (self)
            self->Stop();
    });
    return following;
}

FollowController::FollowController(WindowFace& face, QObject* parent)
    : QObject(parent), face_(face) {
    followFile_ = face_.AddMenuItem(MenuSection::Sources, QStringLiteral("Follow File..."),
                                    QStringLiteral("MenuFileFollowFile"));
    followFile_->setCheckable(true);
    followFldigi_ = face_.AddMenuItem(MenuSection::Sources, QStringLiteral("Follow fldigi"),
                                      QStringLiteral("MenuFileFollowFldigi"));
    followFldigi_->setCheckable(true);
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
            face_.Say(QStringLiteral("fldigi address %1 cannot be read").arg(text));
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
    face_.Say({});
    UpdateChecks(nullptr);
}

void FollowController::Follow(std::unique_ptr<live::TextSource> source, QAction* item) {
    Stop();
    source_ = std::move(source);
    lines_ = LineMaker();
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
    UpdateChecks(item);
    source_->start();
}

void FollowController::OnNewPass(const QString& text) {
    FinishLines(); // the pass that ends keeps its last characters
    lines_ = LineMaker();
    made_.clear();
    lines_.Feed(text.toStdU16String(), made_);
    // Replacing the whole text ends the earlier pass (the archive keeps it).
    face_.Replace(QString::fromStdU16String(made_));
    const bool found = firstPass_;
    firstPass_ = false;
    emit TextReceived(found ? QString() : face_.InputText(), QDateTime::currentDateTimeUtc(),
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
    const QString piece = face_.Append(text);
    if (source_)
        emit TextReceived(piece, QDateTime::currentDateTimeUtc(), source_->kind());
}

void FollowController::ChooseFile() {
    const QString path =
        QFileDialog::getOpenFileName(&face_.Window(), QStringLiteral("Follow File"));
    if (!path.isEmpty())
        FollowFile(path);
}

void FollowController::UpdateChecks(QAction* checked) {
    followFile_->setChecked(checked == followFile_);
    followFldigi_->setChecked(checked == followFldigi_);
}

} // namespace kestivo::ui
