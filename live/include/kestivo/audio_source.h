// Listening to a sound card input: the CW of a radio's audio decoded into
// pass text. The audio is read and decoded on a worker thread of the source
// (the window never waits on audio); text, status and the audio feed reach
// the window thread by queued signals.
//
// Each character carries the time it was heard: the start of listening plus
// its audio time, so archived lines say when the satellite sent them, not
// when the decoder got round to them. A device that cannot be opened or goes
// away is said on the status line and tried again quietly; the pass goes on
// when it comes back. While listening, the audio of each pass can be kept
// as a FLAC file (AudioRecordings).
#pragma once

#include "kestivo/audio_feed.h"
#include "kestivo/text_source.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QMediaDevices;
class QThread;

namespace kestivo::live {

class AudioWorker;
class ListenFeed;
struct Mailbox;

// Where the audio of passes goes: a folder, or nowhere.
struct AudioRecordings {
    QString folder; // empty: no recordings
};

// The recordings folder that the AUDIO_RECORDINGS value `value` names: unset
// or empty, $XDG_DATA_HOME/kestivo/audio; "none" (any letter case): none.
AudioRecordings RecordingsFromSetting(const std::optional<std::string>& value);

class AudioSource : public TextSource {
    Q_OBJECT
public:
    // Listens to the input `device` (an id or a description of
    // QMediaDevices::audioInputs(); empty: the system's default input).
    explicit AudioSource(const QString& device, AudioRecordings recordings = {},
                         QObject* parent = nullptr);
    ~AudioSource() override;

    void startReading() override;
    // Stops at once; what the decoder still held is decided and emitted
    // first, so the pass keeps its last characters.
    void stopReading() override;
    void finishReading() override;
    QString kind() const override { return QStringLiteral("audio"); }
    AudioFeed* audioFeed() override;
    QDateTime textTime() const override { return textTime_; }
    // When listening began (UTC): the audio time 0 of the characters' times
    // and of the feed's blocks. Invalid before the first start().
    QDateTime listeningSince() const { return startUtc_; }

    // The audio is read, decoded and fed on in blocks this long, and the
    // decoder's text is taken after each: a character waits no longer than
    // about a block outside the decoder before it goes to the window. Shorter
    // blocks wake the sound system and the decoder's thread more often
    // (20 ms took about 1.5 % more of a core than 50 ms at 48 kHz).
    static constexpr double kBlockSeconds = 0.05;
    // How long a device that failed is left before it is tried again.
    static constexpr std::chrono::milliseconds kRetryPeriod{2000};

    // The recording of the current pass, empty without one.
    QString recordingPath() const { return recordingPath_; }

signals:
    // The audio of a new pass is being recorded into `path`.
    void recordingStarted(const QString& path);
    // The recording stopped before the pass did (`why`: a full disk, say);
    // decoding goes on.
    void recordingFailed(const QString& why);

private:
    // Takes what the worker left for the window: text, status, recordings.
    void Deliver(Mailbox mail);
    void ShowStatus();
    // Qt's inputs changed: is the device listened to still there?
    void CheckDevice();

    QString device_;
    AudioRecordings recordings_;
    std::unique_ptr<ListenFeed> feed_;
    QThread* thread_ = nullptr;
    AudioWorker* worker_ = nullptr;
    QMediaDevices* devices_ = nullptr;
    QString deviceId_;
    QDateTime startUtc_;
    QDateTime textTime_;
    QString recordingPath_;
    // What the status line is made of.
    QString deviceName_;
    QString trouble_;
    QString recordingTrouble_;
    kestivo::cw::Status status_;
};

} // namespace kestivo::live
