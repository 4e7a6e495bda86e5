// AudioSource against a throwaway PulseAudio server: a keyed pass played
// into the sound card is decoded, timed by its audio and recorded; a device
// that is missing or goes away is said and found again; the operator's hold
// on the decoder reaches it.
#include "sound_server.h"
#include "source_log.h"

#include "kestivo/audio_source.h"
#include "kestivo/cwgen/audio_file.h"
#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/cwgen/morse.h"
#include "kestivo/end_signals.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace kestivo::live {
namespace {

using test::SoundServer;
using test::SourceLog;

QStringList Groups(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QStringList Groups(const std::string& text) {
    return Groups(QString::fromStdString(text));
}

class AudioSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (SoundServer::Missing())
            return;
        server_ = new SoundServer;
        started_ = server_->Start();
        if (started_.isEmpty())
            rig_ = server_->AddInput(QStringLiteral("Rig"));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (const std::optional<QString> missing = SoundServer::Missing()) {
            // CI has the packages: a missing one there is a fault.
            if (qgetenv("CI") == "true")
                FAIL() << missing->toStdString();
            GTEST_SKIP() << missing->toStdString();
        }
        ASSERT_EQ(started_, QString());
        ASSERT_GE(rig_, 0) << "no input Rig";
    }

    static inline SoundServer* server_ = nullptr;
    static inline QString started_;
    static inline int rig_ = -1;
};

// A short pass keyed at 25 WPM, 700 Hz, well above the noise, as a WAV.
struct KeyedPass {
    std::string text;
    QString wav;
    double firstEnd = 0; // seconds into the file the first character ends
};

// Where the first character of `text` ends (its last element's fall): the
// keying is exact, without jitter.
double FirstCharacterEnd(const std::string& text, const cwgen::KeyerOptions& keyer) {
    double t = keyer.leadSeconds;
    for (const cwgen::KeyStretch& s : cwgen::KeyText(text)) {
        if (!s.keyDown && s.units >= 3)
            break;
        t += s.units * cwgen::DotSeconds(keyer.wpm);
    }
    return t + keyer.riseMs / 1000;
}

KeyedPass KeyPass(const QTemporaryDir& dir, const std::string& text, std::uint64_t seed) {
    KeyedPass keyed{text, dir.filePath(QStringLiteral("pass.wav"))};
    cwgen::KeyerOptions keyer;
    keyer.wpm = 25;
    keyer.toneHz = 700;
    keyer.leadSeconds = 1;
    cwgen::ChannelOptions channel;
    channel.snrDb = 12;
    keyed.firstEnd = FirstCharacterEnd(keyed.text, keyer);
    const std::vector<float> audio = cwgen::KeyAndDegrade(keyed.text, keyer, channel, seed);
    // A second of quiet after the last element.
    std::vector<float> padded(audio);
    padded.resize(audio.size() + static_cast<std::size_t>(keyer.sampleRate), 0.0F);
    cwgen::WriteAudio(keyed.wav.toStdString(), padded, keyer.sampleRate);
    return keyed;
}

bool Listening(const SourceLog& log, const QString& device) {
    return !log.statuses.isEmpty() &&
           log.statuses.last().startsWith(QStringLiteral("listening on %1: ").arg(device)) &&
           !log.statuses.last().contains(QStringLiteral("trying again"));
}

// Lowers the file size limit while it lives: a recording then fails as on a
// full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        if (active_)
            ::setrlimit(RLIMIT_FSIZE, &saved_);
    }
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

// Each group goes out with the space after it, stamped with the group's end,
// as soon as the decoder has it, not with the next group: a window's line
// maker holds a group that may begin a call sign (a field ending in "D")
// until the character after it.
TEST_F(AudioSourceTest, EachGroupComesWithTheSpaceAfterIt) {
    QTemporaryDir dir;
    const std::string sent = "DA2ROV = S2 9A 21 8C 5D = DA2ROV";
    const QString wav = KeyPass(dir, sent, 1).wav;

    AudioSource source(QStringLiteral("Rig"));
    SourceLog log(source);
    // The pieces of text, each of one moment.
    QStringList pieces;
    QObject::connect(&source, &TextSource::newPass, [&](const QString& t) { pieces << t; });
    QObject::connect(&source, &TextSource::textArrived, [&](const QString& t) { pieces << t; });
    source.start();
    ASSERT_TRUE(log.waitFor([&] { return Listening(log, QStringLiteral("Rig")); }))
        << log.statuses.join(u'\n').toStdString();
    QSignalSpy blocks(source.audioFeed(), &AudioFeed::audio);
    ASSERT_TRUE(blocks.wait(10000)) << "no audio from the input";
    QProcess* player = server_->Play(wav);
    QSignalSpy ended(player, &QProcess::finished);
    ASSERT_TRUE(ended.wait(60000)) << "paplay did not end";
    log.waitFor([&] { return Groups(log.passText).size() >= Groups(sent).size(); },
                std::chrono::seconds(15));
    source.stop();

    EXPECT_EQ(Groups(log.passText), Groups(sent));
    // The last letters of "5D" and of "=" with their spaces.
    EXPECT_TRUE(pieces.contains(QStringLiteral("D "))) << pieces.join(u'|').toStdString();
    EXPECT_TRUE(pieces.contains(QStringLiteral("= "))) << pieces.join(u'|').toStdString();
}

struct HearCase {
    const char* name;
    std::uint64_t seed;
    bool diskFull; // the recording cannot be written
};

void PrintTo(const HearCase& c, std::ostream* os) {
    *os << c.name;
}

class HearingAPass : public AudioSourceTest, public ::testing::WithParamInterface<HearCase> {};

TEST_P(HearingAPass, DecodesItWithItsAudioTimesAndRecordsIt) {
    QTemporaryDir dir;
    const KeyedPass keyed = KeyPass(dir, cwgen::RandomBeaconPass(GetParam().seed, 2, 2).text,
                                    GetParam().seed);
    const QString folder = dir.filePath(QStringLiteral("audio"));

    AudioSource source(QStringLiteral("Rig"), {folder});
    SourceLog log(source);
    QList<QDateTime> times;
    QObject::connect(&source, &TextSource::newPass, [&] { times << source.textTime(); });
    QObject::connect(&source, &TextSource::textArrived, [&] { times << source.textTime(); });
    QSignalSpy recorded(&source, &AudioSource::recordingStarted);
    QSignalSpy failed(&source, &AudioSource::recordingFailed);

    source.start();
    ASSERT_TRUE(log.waitFor([&] { return Listening(log, QStringLiteral("Rig")); }))
        << log.statuses.join(u'\n').toStdString();
    EXPECT_EQ(log.statuses.last(), QStringLiteral("listening on Rig: no CW heard"));

    std::optional<FileSizeLimit> limit;
    if (GetParam().diskFull) {
        platform::IgnoreWriteSignals(false);
        limit.emplace(16 * 1024);
        ASSERT_TRUE(limit->Active());
    }
    // The pass comes once the sound card gives audio: its start of the
    // stream is not when the pass was heard.
    QSignalSpy blocks(source.audioFeed(), &AudioFeed::audio);
    ASSERT_TRUE(blocks.wait(10000)) << "no audio from the input";
    const QDateTime played = QDateTime::currentDateTimeUtc();
    QProcess* player = server_->Play(keyed.wav);
    QSignalSpy ended(player, &QProcess::finished);
    ASSERT_TRUE(ended.wait(60000)) << "paplay did not end";
    const QDateTime playedOut = QDateTime::currentDateTimeUtc();
    // The text comes seconds behind the audio. The decoder holds its last
    // character ("+", with nothing keyed after it) until it is stopped, which
    // decides it: wait for the text before it, then stop.
    const QStringList sent = Groups(keyed.text);
    log.waitFor([&] { return Groups(log.passText).size() >= sent.size() - 1; },
                std::chrono::seconds(15));
    source.stop();
    limit.reset();

    EXPECT_EQ(Groups(log.passText), Groups(keyed.text));
    EXPECT_EQ(log.passes, 1);

    // Each piece carries when it was heard, not when the decoder let it go:
    // the first character when it ended in the file played, never before
    // the player began (the sound system's start of the input stream does
    // not count as heard), and within the player's start-up after it (a
    // few seconds on a busy machine).
    ASSERT_FALSE(times.isEmpty());
    const auto firstEnd = std::chrono::milliseconds(std::llround(keyed.firstEnd * 1000));
    EXPECT_GE(times.first(), played.addDuration(firstEnd - std::chrono::milliseconds(100)))
        << played.msecsTo(times.first()) << " ms after the player began";
    EXPECT_LE(times.first(), played.addDuration(firstEnd + std::chrono::milliseconds(3000)))
        << played.msecsTo(times.first()) << " ms after the player began";
    for (qsizetype i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i], times[i - 1]);
    EXPECT_LE(times.last(), playedOut.addMSecs(500));

    // The status line said what was heard.
    const QRegularExpression heard(
        QStringLiteral("^listening on Rig: (\\d+) Hz, (\\d+) WPM, SNR (-?\\d+) dB"));
    bool said = false;
    for (const QString& status : log.statuses) {
        const QRegularExpressionMatch m = heard.match(status);
        if (m.hasMatch()) {
            said = true;
            EXPECT_NEAR(m.captured(1).toInt(), 700, 30) << status.toStdString();
            EXPECT_NEAR(m.captured(2).toInt(), 25, 3) << status.toStdString();
        }
    }
    EXPECT_TRUE(said) << log.statuses.join(u'\n').toStdString();

    ASSERT_EQ(recorded.size(), 1);
    const QString path = recorded.first().first().toString();
    EXPECT_EQ(source.recordingPath(), path);
    EXPECT_TRUE(path.startsWith(folder + u'/') && path.endsWith(QStringLiteral(".flac")));
    if (GetParam().diskFull) {
        // The recording stopped and said why; the decoding went on to the end.
        ASSERT_EQ(failed.size(), 1);
        EXPECT_FALSE(failed.first().first().toString().isEmpty());
        EXPECT_TRUE(log.statuses.join(u'\n').contains(QStringLiteral("recording stopped")));
        return;
    }
    EXPECT_EQ(failed.size(), 0) << failed.first().first().toString().toStdString();
    // The recording holds the pass: decoded again, the same groups.
    const cwgen::Audio audio = cwgen::ReadAudio(path.toStdString());
    cw::Decoder decoder(audio.sampleRate, 1);
    decoder.Feed(audio.samples.data(), audio.samples.size());
    decoder.Finish();
    std::string again;
    for (const cw::ReceivedChar& c : decoder.TakeText())
        again += static_cast<char>(c.ch);
    EXPECT_EQ(Groups(again), Groups(keyed.text));
}

INSTANTIATE_TEST_SUITE_P(Passes, HearingAPass,
                         ::testing::Values(HearCase{"Recorded", 11, false},
                                           HearCase{"DiskFullStopsOnlyTheRecording", 12, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that is not there at the start, or goes away while it is
// listened to: said on the status line, tried again quietly, heard again
// when it is back.
struct TroubleCase {
    const char* name;
    const char* description;
    const char* source;
    bool presentAtStart;
    const char* said;
};

void PrintTo(const TroubleCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceTrouble : public AudioSourceTest, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(DeviceTrouble, IsSaidAndTheDeviceIsFoundAgain) {
    const TroubleCase& c = GetParam();
    const QString device = QString::fromLatin1(c.description);
    const QString name = QString::fromLatin1(c.source);
    int module = c.presentAtStart ? server_->AddInput(device, name) : -1;
    ASSERT_TRUE(!c.presentAtStart || module >= 0);

    AudioSource source(device, {});
    SourceLog log(source);
    source.start();
    const auto troubleSaid = [&] {
        return source.state() == TextSource::State::Waiting &&
               source.status().startsWith(QStringLiteral("listening on %1: ").arg(device)) &&
               source.status().contains(QString::fromLatin1(c.said));
    };
    if (c.presentAtStart) {
        ASSERT_TRUE(log.waitFor([&] { return Listening(log, device); }))
            << log.statuses.join(u'\n').toStdString();
        ASSERT_TRUE(server_->RemoveInput(module));
    }
    ASSERT_TRUE(log.waitFor(troubleSaid)) << log.statuses.join(u'\n').toStdString();

    module = server_->AddInput(device, name);
    ASSERT_GE(module, 0);
    EXPECT_TRUE(log.waitFor(
        [&] { return source.state() == TextSource::State::Following && Listening(log, device); },
        std::chrono::seconds(15)))
        << log.statuses.join(u'\n').toStdString();
    source.stop();
    EXPECT_EQ(source.status(), QString());
    server_->RemoveInput(module);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceTrouble,
                         ::testing::Values(TroubleCase{"UnpluggedWhileListening", "Dongle",
                                                       "dongle", true, "trying again"},
                                           TroubleCase{"MissingAtStart", "Later", "later", false,
                                                       "no such audio input"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, TheOperatorsHoldReachesTheDecoder) {
    AudioSource source(QStringLiteral("Rig"), {});
    AudioFeed* feed = source.audioFeed();
    ASSERT_NE(feed, nullptr);
    cw::Status last;
    int blocks = 0;
    double rate = 0;
    QObject::connect(feed, &AudioFeed::decoderStatus,
                     [&](const cw::Status& status) { last = status; });
    QObject::connect(feed, &AudioFeed::audio,
                     [&](const QVector<float>& mono, double sampleRate, double) {
                         ++blocks;
                         rate = sampleRate;
                         EXPECT_NEAR(static_cast<double>(mono.size()),
                                     sampleRate * AudioSource::kBlockSeconds, 1);
                     });
    SourceLog log(source);
    QSignalSpy statuses(feed, &AudioFeed::decoderStatus);
    const auto waitStatus = [&](auto holds) {
        const QDeadlineTimer deadline(10000);
        while (!holds(last) && !deadline.hasExpired())
            statuses.wait(static_cast<int>(deadline.remainingTime()));
        return holds(last);
    };
    source.start();
    feed->LockTone(900);
    feed->FixWpm(18);
    EXPECT_TRUE(waitStatus([](const cw::Status& s) {
        return s.toneLocked && s.wpmFixed && s.toneHz == 900 && s.wpm == 18;
    }));
    feed->AutoTone();
    feed->AutoWpm();
    EXPECT_TRUE(waitStatus([](const cw::Status& s) { return !s.toneLocked && !s.wpmFixed; }));
    source.stop();
    EXPECT_GT(blocks, 0);
    EXPECT_GE(rate, cw::Decoder::kMinRate);
}

} // namespace
} // namespace kestivo::live
