/*
 * Decodes recordings for RecordingFiles, one at a time on a worker thread. Paths queue in
 * waiting_. StartNext takes the first onto a QThread; OnDone, reached through the event queue,
 * joins that thread, reports the outcome and calls StartNext again. Each recording gets a fresh
 * shared atomic flag, which Cancel sets so the decoder's progress callback returns false; Stop
 * also waits for the thread to end. The progress dialog is built once and reused, and a decoded
 * text becomes a PassSnapshot shown through the ArchiveSession.
 */
#include "kestivo/ui/recording_files.h"

#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/exact_file_dialog.h"
#include "kestivo/ui/pass_files.h"
#include "kestivo/ui/window_face.h"

#include "kestivo/archive/pass_snapshot.h"
#include "kestivo/native_files.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace kestivo::ui {
namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Seconds are rounded to whole milliseconds, in UTC.
QDateTime Utc(double secondsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(secondsSince1970 * 1000), QTimeZone::utc());
}

// The decoded text as a pass: CR LF breaks, each line's time.
archive::PassSnapshot PassOf(const recording::Decoded& decoded) {
    const recording::TimedLines lines = recording::LinesWithTimes(decoded.text);
    QString text = QString::fromStdU16String(lines.text);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QList<QDateTime> arrivals;
    arrivals.reserve(static_cast<qsizetype>(lines.lineTimes.size()));
    for (const double t : lines.lineTimes)
        arrivals << Utc(decoded.start + t);
    archive::PassSnapshot pass;
    // A fresh key every time, so decoding the same recording twice makes two passes.
    pass.key = archive::NewPassKey();
    pass.receivedUtc = Utc(decoded.start);
    pass.source = archive::PassSource::AudioFile;
    pass.text = std::move(text);
    pass.lineArrivals = std::move(arrivals);
    return pass;
}

} // namespace

RecordingFiles::RecordingFiles(WindowFace& face, ArchiveSession& session, PassFiles& files,
                               QObject* parent)
    : QObject(parent), face_(face), session_(session) {
    // The default answers; tests replace them through Ask().
    dialogs_.askOpenFiles = [this] {
        // Listed and given back byte for byte, as Open Pass's dialog does.
        return ExactFileDialog::GetOpenFileNames(
            &face_.Window(), QStringLiteral("Open Audio"),
            QStringLiteral("Recordings (*.wav *.flac *.ogg *.oga *.opus *.mp3);;All files (*)"));
    };
    dialogs_.warn = [this](const QString& text) {
        QMessageBox::warning(&face_.Window(), QStringLiteral("Kestivo"), text);
    };
    QAction* item = face_.AddMenuItem(MenuSection::Pass, QStringLiteral("Open &Audio..."),
                                      QStringLiteral("MenuFileOpenAudio"));
    connect(item, &QAction::triggered, this, &RecordingFiles::OpenAudioDialog);
    // The recording of an archived pass, chosen in Passes, decodes as one
    // opened here.
    connect(&session_, &ArchiveSession::RecordingsRequested, this, &RecordingFiles::Open);
    // Gives PassFiles a name test and a handler that queues the matching paths through Open.
    files.HandOver(
        [](const QString& path) { return recording::IsRecordingName(path.toStdString()); },
        [this](const QStringList& paths) { Open(paths); });
    // Leaving the program does not wait for a long recording.
    face_.OnShutdown(ShutdownStep::StopSource, [self = QPointer<RecordingFiles>(this)] {
        if (self)
            self->Stop();
    });
}

RecordingFiles::~RecordingFiles() {
    // The worker's lambda uses this, so the thread is joined before the members go away.
    Stop();
    // dialog_ is a QPointer, so this is null if the window already deleted the dialog.
    delete dialog_.data();
}

QDialog* RecordingFiles::ProgressDialog() const {
    return dialog_;
}

void RecordingFiles::OpenAudioDialog() {
    const QStringList paths = dialogs_.askOpenFiles();
    if (!paths.isEmpty())
        Open(paths);
}

void RecordingFiles::Open(const QStringList& paths) {
    // Paths go after those already waiting; a decode starts here only when idle, otherwise OnDone
    // picks them up.
    waiting_ << paths;
    if (!Busy())
        StartNext();
}

void RecordingFiles::Cancel() {
    waiting_.clear();
    // cancel_ is null before the first decode. The worker sees the flag at its next progress
    // callback.
    if (cancel_)
        cancel_->store(true);
}

void RecordingFiles::Stop() {
    Cancel();
    if (worker_ != nullptr) {
        // After this join, a queued OnDone may still arrive; it finds worker_ null and skips the
        // join.
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
}

void RecordingFiles::StartNext() {
    // With the queue drained, worker_ stays null, so Busy is false and the dialog is hidden.
    if (waiting_.isEmpty()) {
        if (dialog_)
            dialog_->hide();
        return;
    }
    current_ = waiting_.takeFirst();
    // A fresh flag per recording, so cancelling one cannot carry over to the next; the worker
    // holds its own copy.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    ShowDialog();
    // The name's own bytes: one that is not UTF-8 still names its file.
    const std::string path = files::NameToBytes(current_).toStdString();
    auto cancel = cancel_;
    // The worker reports to this object through its event queue; a report
    // still queued when this object goes is dropped with it.
    worker_ = QThread::create([this, path, cancel] {
        // The last percent sent, so each whole percent is posted at most once.
        int shown = -1;
        recording::Decoded decoded =
            recording::DecodeRecording(path, std::nullopt, [&](double done, double) {
                // done is multiplied by 100 and truncated.
                const int percent = static_cast<int>(done * 100);
                if (percent != shown) {
                    shown = percent;
                    QMetaObject::invokeMethod(
                        this, [this, percent] { OnProgress(percent); }, Qt::QueuedConnection);
                }
                // The callback returns true until Cancel sets the flag.
                return !cancel->load();
            });
        // The result is moved into the lambda and handled by OnDone on this object's thread.
        QMetaObject::invokeMethod(
            this, [this, decoded = std::move(decoded)] { OnDone(decoded); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void RecordingFiles::ShowDialog() {
    if (!dialog_) {
        // Parented to the main window and reused for every recording.
        dialog_ = new QDialog(&face_.Window());
        dialog_->setObjectName(QStringLiteral("RecordingProgress"));
        dialog_->setWindowTitle(QStringLiteral("Decoding Audio"));
        dialogText_ = new QLabel(dialog_);
        bar_ = new QProgressBar(dialog_);
        bar_->setObjectName(QStringLiteral("RecordingProgressBar"));
        bar_->setRange(0, 100);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog_);
        cancel->setObjectName(QStringLiteral("RecordingCancel"));
        connect(cancel, &QPushButton::clicked, this, &RecordingFiles::Cancel);
        // Closing the dialog cancels as well.
        connect(dialog_, &QDialog::rejected, this, &RecordingFiles::Cancel);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(dialog_);
        layout->addWidget(dialogText_);
        layout->addWidget(bar_);
        layout->addLayout(buttons);
        dialog_->setMinimumWidth(360);
    }
    dialogText_->setText(QStringLiteral("Decoding %1").arg(Native(current_)));
    // Reset for each recording.
    bar_->setValue(0);
    // Not modal: the window goes on working while the recording is decoded.
    dialog_->show();
}

void RecordingFiles::OnProgress(int percent) {
    // bar_ stays null until the dialog has been built.
    if (bar_ != nullptr)
        bar_->setValue(percent);
    emit progressed(percent);
}

void RecordingFiles::OnDone(const recording::Decoded& decoded) {
    // The worker has posted this call and is ending, so the wait is short; worker_ is already null
    // if Stop joined it.
    if (worker_ != nullptr) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    const QString name = Native(current_);
    QString said;
    if (decoded.cancelled) {
        said = QStringLiteral("Decoding of %1 cancelled").arg(name);
        session_.Say(said);
    } else if (decoded.failure != recording::Failure::None) {
        said = QString::fromStdString(
            recording::FailureMessage(decoded, name.toStdString(), decoded.detail));
        said[0] = said[0].toUpper();
        session_.Say(said);
        dialogs_.warn(said);
    } else if (decoded.text.empty()) {
        said = QStringLiteral("No CW signal heard in %1").arg(name);
        session_.Say(said);
        dialogs_.warn(said);
    } else {
        const archive::PassSnapshot pass = PassOf(decoded);
        session_.ShowPass(pass);
        // The last line may lack a break: "a\r\nb" counts 1 + 1 = 2, and "a\r\nb\r\n" counts 2 + 0
        // = 2.
        said = QStringLiteral("Decoded %1 (%2 lines)")
                   .arg(name)
                   .arg(pass.text.count(QStringLiteral("\r\n")) +
                        (pass.text.endsWith(QStringLiteral("\r\n")) ? 0 : 1));
        session_.Say(said);
    }
    emit decodingEnded(said);
    // Goes on to the next waiting recording, or hides the dialog when none is left.
    StartNext();
}

} // namespace kestivo::ui
