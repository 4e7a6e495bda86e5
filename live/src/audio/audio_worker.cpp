#include "audio_worker.h"

#include "kestivo/audio_source.h"

#include <QAudioSource>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace kestivo::live {
namespace {

// No audio for this long from a device that is running: it is gone (a
// capture stream delivers silence as samples, so a quiet radio is no cause).
constexpr std::chrono::milliseconds kSilentDevice{1500};

// The rate asked of the device: its own, within what the decoder takes.
int RateFor(const QAudioDevice& device) {
    const int preferred = device.preferredFormat().sampleRate();
    return std::clamp(preferred > 0 ? preferred : 48000, static_cast<int>(cw::Decoder::kMinRate),
                      static_cast<int>(cw::Decoder::kMaxRate));
}

// Mono 16-bit at the device's rate when it takes that, else its own format
// when the decoder can read it.
std::optional<QAudioFormat> FormatFor(const QAudioDevice& device) {
    QAudioFormat format;
    format.setSampleRate(RateFor(device));
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format))
        return format;
    format = device.preferredFormat();
    const bool readable = format.sampleFormat() == QAudioFormat::Int16 ||
                          format.sampleFormat() == QAudioFormat::Float;
    if (readable && format.channelCount() >= 1 && format.sampleRate() >= cw::Decoder::kMinRate &&
        format.sampleRate() <= cw::Decoder::kMaxRate)
        return format;
    return std::nullopt;
}

// "2026-12-13T14-05-09Z.flac" in `folder`, with "-2", "-3" added when taken.
QString RecordingPath(const QString& folder, const QDateTime& utc) {
    const QString stem = utc.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ssZ"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".flac"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.flac").arg(stem).arg(n));
    return path;
}

} // namespace

AudioWorker::AudioWorker(QString device, QString folder, ListenFeed* feed, QDateTime startUtc,
                         QElapsedTimer sinceStart, std::function<void()> post)
    : device_(std::move(device)), folder_(std::move(folder)), feed_(feed),
      startUtc_(std::move(startUtc)), post_(std::move(post)), sinceStart_(sinceStart) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &AudioWorker::Open);
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(kSilentDevice);
    connect(&watchdog_, &QTimer::timeout, this,
            [this] { Lost(QStringLiteral("no audio comes from the device")); });
}

AudioWorker::~AudioWorker() {
    CloseAudio();
}

QAudioDevice AudioWorker::FindInput(const QString& name) {
    if (name.isEmpty())
        return QMediaDevices::defaultAudioInput();
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice& input : inputs)
        if (QString::fromUtf8(input.id()) == name)
            return input;
    for (const QAudioDevice& input : inputs)
        if (input.description() == name)
            return input;
    return {};
}

template <typename F> void AudioWorker::Deliver(F change) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = mailbox_.text.empty() && mailbox_.deviceName.isNull() && !mailbox_.status &&
                   mailbox_.recordingStarted.isEmpty() && mailbox_.recordingFailed.isEmpty();
        change(mailbox_);
    }
    if (wasEmpty && post_)
        post_();
}

Mailbox AudioWorker::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(mailbox_, Mailbox{});
}

void AudioWorker::Open() {
    if (finished_ || input_ != nullptr)
        return;
    const QAudioDevice device = FindInput(device_);
    const QString shown = device.isNull()
                              ? (device_.isEmpty() ? QStringLiteral("the default input") : device_)
                              : device.description();
    const auto trouble = [&](const QString& what) {
        Deliver([&](Mailbox& m) {
            m.deviceName = shown;
            m.trouble = what;
        });
        retry_.start(AudioSource::kRetryPeriod);
    };
    if (device.isNull())
        return trouble(QStringLiteral("no such audio input; trying again"));
    const std::optional<QAudioFormat> format = FormatFor(device);
    if (!format)
        return trouble(QStringLiteral("its audio format cannot be read"));

    format_ = *format;
    input_ = new QAudioSource(device, format_, this);
    // A block at a time: the sound system hands over its audio in pieces
    // this long (its fragment), and Qt looks for it as often, so the decoder
    // gets each piece within a block's time of it being heard.
    input_->setBufferSize(format_.bytesForDuration(static_cast<qint64>(kBlockSeconds * 1e6)));
    io_ = input_->start();
    if (io_ == nullptr || input_->error() != QAudio::NoError) {
        CloseAudio();
        return trouble(QStringLiteral("it cannot be opened; trying again"));
    }
    connect(io_, &QIODevice::readyRead, this, &AudioWorker::Read);
    connect(input_, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (input_ != nullptr && state == QAudio::StoppedState &&
            input_->error() != QAudio::NoError)
            Lost(QStringLiteral("the device is gone; trying again"));
    });
    deviceName_ = device.description();

    // A decoder per opening; its time goes on from the time listened so far.
    sampleRate_ = format_.sampleRate();
    blockFrames_ = static_cast<std::size_t>(std::lround(sampleRate_ * kBlockSeconds));
    // Live: each word on screen within about a second of its last mark.
    decoder_ = std::make_unique<cw::Decoder>(sampleRate_, 1, cw::Mode::Live);
    hold_ = {};
    offsetSeconds_ = static_cast<double>(sinceStart_.nsecsElapsed()) / 1e9;
    fedSeconds_ = offsetSeconds_;
    anchored_ = false;
    readFrames_ = 0;
    lateSeconds_ = 0;
    pending_.clear();
    if (!passBegun_) {
        preroll_.clear();
        prerollStart_ = offsetSeconds_;
    }
    Deliver([&](Mailbox& m) {
        m.deviceName = deviceName_;
        m.deviceId = QString::fromUtf8(device.id());
        m.trouble.clear();
    });
    watchdog_.start();
}

void AudioWorker::Lost(const QString& trouble) {
    if (input_ == nullptr)
        return;
    FinishDecoder();
    CloseAudio();
    Deliver([&](Mailbox& m) {
        m.deviceName = deviceName_;
        m.trouble = trouble;
    });
    retry_.start(AudioSource::kRetryPeriod);
}

void AudioWorker::CloseAudio() {
    watchdog_.stop();
    if (input_ == nullptr)
        return;
    input_->disconnect(this);
    if (io_ != nullptr)
        io_->disconnect(this);
    input_->stop();
    delete input_;
    input_ = nullptr;
    io_ = nullptr;
}

void AudioWorker::Read() {
    if (io_ == nullptr)
        return;
    const QByteArray bytes = io_->readAll();
    const int channels = format_.channelCount();
    const int bytesPerFrame = format_.bytesPerFrame();
    if (bytesPerFrame <= 0)
        return;
    watchdog_.start();
    const qsizetype frames = bytes.size() / bytesPerFrame;
    if (frames > 0)
        Anchor(frames);
    for (qsizetype f = 0; f < frames; ++f) {
        const char* frame = bytes.constData() + f * bytesPerFrame;
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += format_.normalizedSampleValue(frame + c * format_.bytesPerSample());
        pending_.push_back(sum / static_cast<float>(channels));
        if (pending_.size() == blockFrames_) {
            Process(pending_.data(), pending_.size());
            pending_.clear();
        }
    }
}

// The sound system takes a while to start a stream (up to a second or more
// on a busy machine), and its first audio was heard only just before it is
// read: the decoder's time begins with the first audio read, as long before
// now as that audio lasts, not at the opening. No audio is heard after it
// was read: when a later read shows the clock running late (the first audio
// had waited to be read), the text is dated that much earlier from then on.
void AudioWorker::Anchor(qsizetype frames) {
    const double now = static_cast<double>(sinceStart_.nsecsElapsed()) / 1e9;
    if (!anchored_) {
        anchored_ = true;
        offsetSeconds_ = std::max(offsetSeconds_, now - static_cast<double>(frames) / sampleRate_);
        fedSeconds_ = offsetSeconds_;
        if (!passBegun_)
            prerollStart_ = offsetSeconds_;
    }
    readFrames_ += frames;
    const double readUntil = offsetSeconds_ + static_cast<double>(readFrames_) / sampleRate_;
    lateSeconds_ = std::max(lateSeconds_, readUntil - now);
}

void AudioWorker::Process(const float* mono, std::size_t frames) {
    const DecoderHold hold = feed_ ? feed_->Hold() : DecoderHold{};
    if (hold.toneHz != hold_.toneHz)
        hold.toneHz ? decoder_->LockTone(*hold.toneHz) : decoder_->AutoTone();
    if (hold.wpm != hold_.wpm)
        hold.wpm ? decoder_->FixWpm(*hold.wpm) : decoder_->AutoWpm();
    hold_ = hold;

    const double start = fedSeconds_;
    decoder_->Feed(mono, frames);
    fedSeconds_ += static_cast<double>(frames) / sampleRate_;
    const cw::Status status = decoder_->status();
    if (feed_) {
        emit feed_->audio(QVector<float>(mono, mono + frames), sampleRate_, start);
        emit feed_->decoderStatus(status);
    }
    // The status line needs no more than a few readings a second.
    if (fedSeconds_ >= statusDueSeconds_) {
        statusDueSeconds_ = fedSeconds_ + kStatusSeconds;
        Deliver([&](Mailbox& m) { m.status = status; });
    }

    // Before a pass: the last seconds are kept for the start of its
    // recording. During one: the audio goes to the recording.
    if (!passBegun_) {
        preroll_.emplace_back(mono, mono + frames);
        const auto keep = static_cast<std::size_t>(kPrerollSeconds / kBlockSeconds);
        while (preroll_.size() > keep) {
            prerollStart_ += static_cast<double>(preroll_.front().size()) / sampleRate_;
            preroll_.pop_front();
        }
    } else {
        Record(mono, frames);
    }
    Decided(decoder_->TakeText());
}

void AudioWorker::Decided(const std::vector<cw::ReceivedChar>& chars) {
    if (chars.empty())
        return;
    // The text goes first: the window begins the pass with it, and only then
    // learns of the pass's recording.
    const bool begins = !passBegun_;
    passBegun_ = true;
    // The decoder gives whole words, each once the gap after it was heard,
    // and the space between two words only with the second. The space goes
    // out with the first instead: a group that may begin a call sign (a
    // field "5D" before "DA2ROV") is held by the line maker until the
    // character after it, which would otherwise come a word later.
    Deliver([&](Mailbox& m) {
        const auto add = [&](char32_t ch, double seconds) {
            const QString text = QString::fromUcs4(&ch, 1);
            // Characters of one moment go together.
            if (!m.text.empty() && m.text.back().seconds == seconds)
                m.text.back().text += text;
            else
                m.text.push_back({text, seconds});
        };
        for (std::size_t i = 0; i < chars.size(); ++i)
            if (i > 0 || !spaceSent_ || chars[i].ch != U' ')
                add(chars[i].ch, offsetSeconds_ + chars[i].time - lateSeconds_);
        add(U' ', offsetSeconds_ + chars.back().time - lateSeconds_);
        spaceSent_ = true;
    });
    if (begins)
        StartRecording(offsetSeconds_ + chars.front().time);
}

void AudioWorker::StartRecording(double firstCharSeconds) {
    if (folder_.isEmpty())
        return;
    // The recording begins the preroll's length before the first character,
    // or with the oldest audio kept.
    const double from = std::max(prerollStart_, firstCharSeconds - kPrerollSeconds / 2);
    const QDateTime utc = startUtc_.addMSecs(static_cast<qint64>(from * 1000));
    const QString path = RecordingPath(folder_, utc);
    if (const QString error = recorder_.Open(path, static_cast<int>(sampleRate_));
        !error.isEmpty()) {
        recordingFailed_ = true;
        Deliver([&](Mailbox& m) { m.recordingFailed = error; });
        preroll_.clear();
        return;
    }
    Deliver([&](Mailbox& m) { m.recordingStarted = path; });
    double at = prerollStart_;
    for (const std::vector<float>& block : preroll_) {
        const double end = at + static_cast<double>(block.size()) / sampleRate_;
        if (end > from) {
            const auto skip = static_cast<std::size_t>(
                std::clamp((from - at) * sampleRate_, 0.0, static_cast<double>(block.size())));
            Record(block.data() + skip, block.size() - skip);
        }
        at = end;
    }
    preroll_.clear();
}

void AudioWorker::Record(const float* mono, std::size_t frames) {
    if (!recorder_.IsOpen() || frames == 0)
        return;
    if (const QString error = recorder_.Write(mono, frames); !error.isEmpty()) {
        recordingFailed_ = true;
        Deliver([&](Mailbox& m) { m.recordingFailed = error; });
    }
}

void AudioWorker::FinishDecoder() {
    if (!decoder_)
        return;
    if (!pending_.empty())
        Process(pending_.data(), pending_.size());
    pending_.clear();
    decoder_->Finish();
    Decided(decoder_->TakeText());
    decoder_.reset();
}

void AudioWorker::Finish() {
    if (finished_)
        return;
    finished_ = true;
    retry_.stop();
    FinishDecoder();
    CloseAudio();
    if (const QString error = recorder_.Close(); !error.isEmpty())
        Deliver([&](Mailbox& m) { m.recordingFailed = error; });
}

} // namespace kestivo::live
