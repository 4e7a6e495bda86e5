#include "kestivo/audio_source.h"

#include "audio_worker.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace kestivo::live {

AudioRecordings RecordingsFromSetting(const std::optional<std::string>& value) {
    const QString text = value ? QString::fromStdString(*value) : QString();
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return {};
    if (!text.isEmpty())
        return {text};
    return {QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                .filePath(QStringLiteral("kestivo/audio"))};
}

namespace {

// One thread does the audio of every source, for the life of the program:
// Qt's sound system ties a stream to the thread that opened it, and a
// thread of its own per listening left later streams unable to open.
QThread* AudioThread() {
    static QThread* thread = [] {
        auto* made = new QThread;
        made->setObjectName(QStringLiteral("kestivo audio"));
        made->start();
        qAddPostRoutine([] {
            AudioThread()->quit();
            AudioThread()->wait();
        });
        return made;
    }();
    return thread;
}

} // namespace

AudioSource::AudioSource(const QString& device, AudioRecordings recordings, QObject* parent)
    : TextSource(parent), device_(device), recordings_(std::move(recordings)),
      feed_(std::make_unique<ListenFeed>()) {
    qRegisterMetaType<kestivo::cw::Status>();
}

AudioSource::~AudioSource() {
    stop();
}

AudioFeed* AudioSource::audioFeed() {
    return feed_.get();
}

void AudioSource::startReading() {
    if (thread_ != nullptr)
        return;
    // Audio time 0 is this moment: the worker counts from the same clock
    // reading, so a character's time plus startUtc_ is when it was heard.
    QElapsedTimer sinceStart;
    sinceStart.start();
    startUtc_ = QDateTime::currentDateTimeUtc();
    textTime_ = {};
    recordingPath_.clear();
    deviceName_ = device_.isEmpty() ? QStringLiteral("the default input") : device_;
    trouble_.clear();
    status_ = {};
    // Qt's sound system is made by its first user and serves from that
    // thread: the window's, which lives as long as the program, not a
    // worker's, which ends with the listening.
    QMediaDevices::audioInputs();
    // A device unplugged: Qt's list of inputs changes.
    devices_ = new QMediaDevices(this);
    connect(devices_, &QMediaDevices::audioInputsChanged, this, &AudioSource::CheckDevice);
    // Qt 6.4 does not always say so: the list is looked at every second too.
    auto* look = new QTimer(devices_);
    connect(look, &QTimer::timeout, this, &AudioSource::CheckDevice);
    look->start(std::chrono::seconds(1));
    deviceId_.clear();
    thread_ = AudioThread();
    // The worker posts to this object when its mailbox fills; the mail is
    // taken here, on the window's thread.
    QPointer<AudioSource> self(this);
    worker_ =
        new AudioWorker(device_, recordings_.folder, feed_.get(), startUtc_, sinceStart, [self] {
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self && self->worker_ != nullptr)
                        self->Deliver(self->worker_->Take());
                },
                Qt::QueuedConnection);
        });
    worker_->moveToThread(thread_);
    setStatus(State::Waiting, QStringLiteral("listening on %1").arg(deviceName_));
    QMetaObject::invokeMethod(worker_, &AudioWorker::Open, Qt::QueuedConnection);
}

void AudioSource::stopReading() {
    // finishReading() has taken the decoder's last text and ended the work.
    finishReading();
}

void AudioSource::finishReading() {
    if (thread_ == nullptr)
        return;
    // The decoder decides what it still holds; that text is the pass's end.
    AudioWorker* worker = worker_;
    Mailbox last;
    QMetaObject::invokeMethod(
        worker,
        [worker, &last] {
            worker->Finish();
            last = worker->Take();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    last.status.reset();
    last.deviceName = QString();
    Deliver(std::move(last));
    worker_ = nullptr;
    thread_ = nullptr;
    delete devices_;
    devices_ = nullptr;
}

void AudioSource::Deliver(Mailbox mail) {
    if (!mail.deviceName.isNull()) {
        deviceName_ = mail.deviceName;
        deviceId_ = mail.deviceId;
        trouble_ = mail.trouble;
    }
    if (mail.status)
        status_ = *mail.status;
    for (const Mailbox::Text& piece : mail.text) {
        textTime_ = startUtc_.addMSecs(std::llround(piece.seconds * 1000));
        // The first text begins the pass, and so does text after a
        // silence longer than the pass gap (TextSource decides).
        reportText(piece.text);
    }
    if (!mail.recordingStarted.isEmpty()) {
        recordingPath_ = mail.recordingStarted;
        emit recordingStarted(recordingPath_);
    }
    if (!mail.recordingFailed.isEmpty()) {
        recordingTrouble_ =
            QStringLiteral("recording stopped (%1); listening goes on").arg(mail.recordingFailed);
        emit recordingFailed(mail.recordingFailed);
    }
    if (thread_ != nullptr && worker_ != nullptr)
        ShowStatus();
}

void AudioSource::CheckDevice() {
    if (worker_ == nullptr || deviceId_.isEmpty())
        return;
    for (const QAudioDevice& input : QMediaDevices::audioInputs())
        if (QString::fromUtf8(input.id()) == deviceId_)
            return;
    deviceId_.clear();
    QMetaObject::invokeMethod(worker_, &AudioWorker::DeviceGone, Qt::QueuedConnection);
}

void AudioSource::ShowStatus() {
    QString text = QStringLiteral("listening on %1: ").arg(deviceName_);
    if (!trouble_.isEmpty())
        return setStatus(State::Waiting, text + trouble_);
    if (status_.signal && status_.toneHz > 0)
        text += QStringLiteral("%1 Hz, %2 WPM, SNR %3 dB")
                    .arg(std::lround(status_.toneHz))
                    .arg(std::lround(status_.wpm))
                    .arg(std::lround(status_.snrDb));
    else
        text += QStringLiteral("no CW heard");
    if (!recordingTrouble_.isEmpty())
        text += QStringLiteral("; ") + recordingTrouble_;
    setStatus(State::Following, text);
}

} // namespace kestivo::live
