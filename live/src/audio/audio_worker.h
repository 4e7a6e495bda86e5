// The thread side of an AudioSource: opens the sound card input, reads its
// audio in blocks (AudioSource::kBlockSeconds), feeds the CW decoder,
// records the pass, and leaves what the window needs in a Mailbox that the
// source empties on its own thread. Lives on the source's worker thread.
#pragma once

#include "audio_recorder.h"
#include "kestivo/audio_source.h"
#include "listen_feed.h"

#include "kestivo/cw/decoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QAudioSource;
class QIODevice;

namespace kestivo::live {

// What the worker has for the window, taken whole by the source.
struct Mailbox {
    struct Text {
        QString text;
        double seconds; // audio time from the start of listening
    };
    std::vector<Text> text;
    // The device's name and what is wrong with it (empty: nothing).
    QString deviceName;
    QString deviceId; // of the device opened; empty while none is
    QString trouble;
    std::optional<cw::Status> status;
    QString recordingStarted; // path
    QString recordingFailed;  // why
};

class AudioWorker : public QObject {
    Q_OBJECT
public:
    // `device`: an id or description; empty: the default input. `folder`:
    // where recordings go; empty: none. `sinceStart` was started at
    // `startUtc`, audio time 0. `post` is called (on this thread) when the
    // mailbox was empty and now holds something.
    AudioWorker(QString device, QString folder, ListenFeed* feed, QDateTime startUtc,
                QElapsedTimer sinceStart, std::function<void()> post);
    ~AudioWorker() override;

    // Begins listening (call on the worker thread).
    void Open();
    // Ends listening: the decoder decides what it still holds and the
    // recording is completed (call on the worker thread).
    void Finish();

    Mailbox Take();
    // The device listened to is no longer there (the sound system may have
    // moved the stream elsewhere): it is closed and looked for again.
    void DeviceGone() { Lost(QStringLiteral("the device is gone; trying again")); }

    // The audio input that `name` (an id or a description) stands for, the
    // default input for an empty name; a null device when there is none.
    static QAudioDevice FindInput(const QString& name);

    static constexpr double kBlockSeconds = AudioSource::kBlockSeconds;
    // How often the decoder's status goes to the status line.
    static constexpr double kStatusSeconds = 0.1;
    // How much audio is kept before the first character of a pass, for the
    // recording: the decoder decides a few seconds behind the audio.
    static constexpr double kPrerollSeconds = 20;

private:
    void Read();
    void Lost(const QString& trouble);
    void Anchor(qsizetype frames);
    void Process(const float* mono, std::size_t frames);
    void Decided(const std::vector<cw::ReceivedChar>& chars);
    void StartRecording(double fromSeconds);
    void Record(const float* mono, std::size_t frames);
    void CloseAudio();
    void FinishDecoder();
    template <typename F> void Deliver(F change);

    QString device_;
    QString folder_;
    QPointer<ListenFeed> feed_;
    QDateTime startUtc_;
    std::function<void()> post_;
    QElapsedTimer sinceStart_;

    QAudioSource* input_ = nullptr;
    QIODevice* io_ = nullptr;
    QAudioFormat format_;
    QTimer retry_{this};
    QTimer watchdog_{this};
    QString deviceName_;

    std::unique_ptr<cw::Decoder> decoder_;
    DecoderHold hold_;
    double offsetSeconds_ = 0; // of the decoder's first sample
    bool anchored_ = false;    // offsetSeconds_ set by the first audio read
    qint64 readFrames_ = 0;    // read since the opening
    double lateSeconds_ = 0;   // how much later than heard the clock dates audio
    double sampleRate_ = 0;
    std::size_t blockFrames_ = 0;
    std::vector<float> pending_;  // mono samples not yet a whole block
    double fedSeconds_ = 0;       // audio time of the next sample
    double statusDueSeconds_ = 0; // audio time the status is next delivered at
    std::deque<std::vector<float>> preroll_;
    double prerollStart_ = 0; // audio time of preroll_'s first sample
    bool passBegun_ = false;
    bool spaceSent_ = false; // the space after the last word went out with it
    AudioRecorder recorder_;
    bool recordingFailed_ = false;
    bool finished_ = false;

    std::mutex mutex_;
    Mailbox mailbox_;
};

} // namespace kestivo::live
