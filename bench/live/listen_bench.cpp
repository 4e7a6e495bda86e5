// How late listening shows what it heard, and what listening costs: the
// program's own main window (offscreen, with the archive) listening through
// an AudioSource to a throwaway PulseAudio server's input at 48 kHz while a
// keyed pass plays into it.
//
// - Latency, per group (a space-separated word of the keyed text): from the
//   moment the end of its last element was heard to the first paint of the
//   input box that shows it (the value panel is refreshed in the same turn).
//   "Heard" is on the listening's clock: its start plus the audio time, the
//   file's first sample found in the audio as the first non-zero one (the
//   server's monitor gives exact zeros before the player starts). That
//   clock is set as late as every block's arrival allows (no block arrives
//   before its last sample was heard), so the figures are lower bounds, by
//   no more than the delay of the promptest block (a fragment, 20 ms); the
//   player's launch bounds the clock from the other side (printed).
// - The decoder's share: the same file, then 12 s of silence, fed to a
//   cw::Decoder directly in 10 ms pieces; a group is decided at the audio
//   time fed when its last character came out. The rest of each group's latency (total minus
//   decoder, groups read right by both) is what lies outside the decoder:
//   audio buffers and blocks, the thread hop, the line maker, the window.
// - Delivery: how long after it was heard each block of audio reached the
//   decoder's thread (the audio buffers' and blocks' part of the rest).
// - CPU: the share of one core the whole process takes while the pass
//   plays (reading, decoding, recording, the windows).
//
//   QT_QPA_PLATFORM=offscreen kestivo-listen-bench [--receiver] [--groups] [--decoder]
//                                                  [--ebook2cw] [SEED]
//
// --receiver opens the Receiver window (drawing the waterfall) meanwhile;
// --groups prints each group's figures; --decoder measures the decoder's
// share alone (no sound server, no window, faster than real time);
// --ebook2cw keys the pass with ebook2cw, an independent keyer, instead of
// the project's own generator.
#include "kestivo/audio_source.h"
#include "kestivo/cw/decoder.h"
#include "kestivo/cwgen/audio_file.h"
#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/cwgen/morse.h"
#include "kestivo/telemetry_state.h"
#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/follow_controller.h"
#include "kestivo/ui/form1.h"
#include "kestivo/ui/receiver.h"

#include "bench_support.h"
#include "sound_server.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

using namespace kestivo;

// The keyed groups and the audio time (in the file) their last element ends.
struct KeyedGroups {
    QStringList groups;
    std::vector<double> ends;
};

KeyedGroups GroupsOf(const std::string& text, const cwgen::KeyerOptions& keyer) {
    KeyedGroups keyed;
    keyed.groups = QString::fromStdString(text).toUpper().split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // No jitter: the keying is exact. A group ends at the last key-down
    // before a word space, its fall edge included.
    const double dot = cwgen::DotSeconds(keyer.wpm);
    double t = keyer.leadSeconds;
    double lastOff = t;
    for (const cwgen::KeyStretch& s : cwgen::KeyText(text)) {
        t += s.units * dot;
        if (s.keyDown)
            lastOff = t + keyer.riseMs / 1000;
        else if (s.units >= 7)
            keyed.ends.push_back(lastOff);
    }
    return keyed;
}

// The pass the benchmark plays: eight lines at 22 WPM, 6 dB over the noise,
// at the sound card's 48 kHz.
struct BenchPass {
    KeyedGroups keyed;
    std::vector<float> audio;
    int sampleRate = 0;
};

BenchPass KeyBenchPass(std::uint64_t seed) {
    const cwgen::BeaconPass pass = cwgen::RandomBeaconPass(seed, 8, 8);
    cwgen::KeyerOptions keyer;
    keyer.wpm = 22;
    keyer.sampleRate = 48000;
    cwgen::ChannelOptions channel;
    channel.snrDb = 6;
    return {GroupsOf(pass.text, keyer), cwgen::KeyAndDegrade(pass.text, keyer, channel, seed),
            keyer.sampleRate};
}

// The same pass keyed by ebook2cw, an independent keyer, at 48 kHz and sent
// through the same channel. Its groups' ends are read from its clean audio:
// a group ends at the last sample above a tenth of the peak (the fall edge)
// before at least five dots of silence. Throws std::runtime_error when
// ebook2cw is missing or fails.
BenchPass KeyEbookPass(std::uint64_t seed) {
    const cwgen::BeaconPass pass = cwgen::RandomBeaconPass(seed, 8, 8);
    cwgen::KeyerOptions keyer;
    keyer.wpm = 22;
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("pass.txt"));
    {
        QFile out(text);
        // One line; a space before its end would be keyed as a break ("=").
        QByteArray stream =
            QByteArray::fromStdString(pass.text).replace('\n', ' ').trimmed() + '\n';
        if (!out.open(QIODevice::WriteOnly) || out.write(stream) != stream.size() ||
            !out.flush())
            throw std::runtime_error("cannot write " + text.toStdString());
    }
    // ebook2cw writes <name>0000.ogg; its first start copies a configuration
    // into $HOME, kept in the scratch folder.
    QProcess ebook;
    ebook.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    ebook.setProcessEnvironment(env);
    ebook.start(QStringLiteral("ebook2cw"),
                {QStringLiteral("-O"), QStringLiteral("-w"), QString::number(keyer.wpm),
                 QStringLiteral("-f"), QString::number(keyer.toneHz), QStringLiteral("-s"),
                 QStringLiteral("48000"), QStringLiteral("-o"), QStringLiteral("pass"), text});
    const QString ogg = dir.filePath(QStringLiteral("pass0000.ogg"));
    if (!ebook.waitForFinished(60000) || ebook.exitStatus() != QProcess::NormalExit ||
        ebook.exitCode() != 0 || !QFile::exists(ogg))
        throw std::runtime_error("ebook2cw failed (apt-get install ebook2cw): " +
                                 ebook.errorString().toStdString());
    cwgen::Audio clean = cwgen::ReadAudio(ogg.toStdString());
    // The same lead before the keying as the keyer's own recordings get.
    clean.samples.insert(clean.samples.begin(),
                         static_cast<std::size_t>(keyer.leadSeconds * clean.sampleRate), 0.0F);

    KeyedGroups keyed;
    keyed.groups = QString::fromStdString(pass.text).toUpper().split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    float peak = 0;
    for (float x : clean.samples)
        peak = std::max(peak, std::abs(x));
    const auto wordGap =
        static_cast<std::size_t>(5 * cwgen::DotSeconds(keyer.wpm) * clean.sampleRate);
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < clean.samples.size(); ++i) {
        if (std::abs(clean.samples[i]) <= 0.1F * peak)
            continue;
        if (last && i - *last >= wordGap)
            keyed.ends.push_back(static_cast<double>(*last) / clean.sampleRate);
        last = i;
    }
    if (last)
        keyed.ends.push_back(static_cast<double>(*last) / clean.sampleRate);
    cwgen::ChannelOptions channel;
    channel.snrDb = 6;
    const int rate = clean.sampleRate;
    return {keyed, cwgen::DegradeRecording(clean, keyer, channel, seed), rate};
}

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// For each keyed group, the index of the word it was read as, or -1: words
// are matched in order, each to one of the next few groups (a group read
// wrong is skipped).
std::vector<int> Align(const QStringList& words, const QStringList& groups) {
    std::vector<int> at(static_cast<std::size_t>(groups.size()), -1);
    qsizetype next = 0;
    for (qsizetype w = 0; w < words.size() && next < groups.size(); ++w)
        for (qsizetype k = next; k < std::min(groups.size(), next + 4); ++k)
            if (words[w].compare(groups[k], Qt::CaseInsensitive) == 0) {
                at[static_cast<std::size_t>(k)] = static_cast<int>(w);
                next = k + 1;
                break;
            }
    return at;
}

QStringList Words(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Each group's decision delay when the decoder is fed directly: the audio
// time fed when its last character came out minus the end of the group.
// `lead` seconds of silence come first: the decoder hears what it heard
// while listening, and decides as it did then.
std::vector<std::optional<double>> DecoderShare(const std::vector<float>& file, int rate,
                                                double lead, const KeyedGroups& keyed,
                                                double* cpuSeconds) {
    std::vector<float> audio(static_cast<std::size_t>(std::lround(lead * rate)), 0.0f);
    const double fileStart = static_cast<double>(audio.size()) / rate;
    audio.insert(audio.end(), file.begin(), file.end());
    const double cpu0 = ThreadCpuSeconds();
    cw::Decoder decoder(rate, 1);
    QStringList words{QString()};
    std::vector<double> decided{0};
    const auto take = [&](double fedSeconds) {
        for (const cw::ReceivedChar& c : decoder.TakeText()) {
            if (c.ch == U' ') {
                if (!words.back().isEmpty()) {
                    words.append(QString());
                    decided.push_back(0);
                }
                continue;
            }
            words.back() += QString::fromUcs4(&c.ch, 1);
            decided.back() = fedSeconds;
        }
    };
    const std::size_t piece = static_cast<std::size_t>(rate) / 100;
    for (std::size_t at = 0; at < audio.size(); at += piece) {
        const std::size_t n = std::min(piece, audio.size() - at);
        decoder.Feed(audio.data() + at, n);
        take(static_cast<double>(at + n) / rate);
    }
    // After the file the sound card hears silence, and the decoder decides
    // its last groups on that, as it does when listening.
    const std::vector<float> silence(piece, 0.0f);
    const std::size_t after = audio.size() + 12 * static_cast<std::size_t>(rate);
    for (std::size_t at = audio.size(); at < after; at += piece) {
        decoder.Feed(silence.data(), piece);
        take(static_cast<double>(at + piece) / rate);
    }
    *cpuSeconds = ThreadCpuSeconds() - cpu0;
    std::vector<std::optional<double>> share(keyed.ends.size());
    const std::vector<int> at = Align(words, keyed.groups);
    for (std::size_t k = 0; k < share.size(); ++k)
        if (at[k] >= 0)
            share[k] = decided[static_cast<std::size_t>(at[k])] - fileStart - keyed.ends[k];
    return share;
}

struct Figures {
    std::size_t count = 0;
    double median = 0, p90 = 0, max = 0;
};

Figures FiguresOf(const std::vector<double>& v) {
    using live::bench::Quantile;
    return {v.size(), Quantile(v, 0.5), Quantile(v, 0.9), Quantile(v, 1)};
}

void Print(const char* what, const std::vector<double>& v) {
    const Figures f = FiguresOf(v);
    std::printf("%-34s %3zu  median %6.3f s  90th %6.3f s  max %6.3f s\n", what, f.count, f.median,
                f.p90, f.max);
}

// Watches the input box's paints: each group gets the time of the first
// paint that shows it.
class PaintWatch : public QObject {
public:
    PaintWatch(QPlainTextEdit& box, const QStringList& groups)
        : box_(box), groups_(groups), painted_(static_cast<std::size_t>(groups.size()), -1) {
        box.viewport()->installEventFilter(this);
    }
    const std::vector<qint64>& Painted() const { return painted_; } // ms since the epoch

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const std::vector<int> at = Align(Words(box_.toPlainText()), groups_);
            for (std::size_t k = 0; k < at.size(); ++k)
                if (at[k] >= 0 && painted_[k] < 0)
                    painted_[k] = now;
        }
        return false;
    }

private:
    QPlainTextEdit& box_;
    QStringList groups_;
    std::vector<qint64> painted_;
};

// What the benchmark sees of the audio on the decoder's thread.
struct AudioTap {
    std::mutex mutex;
    qint64 startMs = 0;                 // listening's start, ms since the epoch
    std::optional<double> firstBlock;   // audio time of the decoder's first sample
    std::optional<double> fileStart;    // audio time of the file's first sample
    std::vector<double> deliveryDelays; // per block: reached the thread minus heard
    void Block(const QVector<float>& mono, double rate, double start) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        std::lock_guard lock(mutex);
        if (!firstBlock)
            firstBlock = start;
        if (!fileStart)
            for (qsizetype i = 0; i < mono.size(); ++i)
                if (mono[i] != 0) {
                    fileStart = start + static_cast<double>(i) / rate;
                    break;
                }
        const double end = start + static_cast<double>(mono.size()) / rate;
        if (fileStart)
            deliveryDelays.push_back(static_cast<double>(now - startMs) / 1000 - end);
    }
};

// The CPU seconds each thread of the process took so far, by its name.
std::vector<std::pair<QString, double>> CpuByThread() {
    std::vector<std::pair<QString, double>> threads;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        const double seconds =
            static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) / ticks;
        threads.emplace_back(QString::fromUtf8(line.mid(open + 1, close - open - 1)), seconds);
    }
    return threads;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool receiver = false;
    bool eachGroup = false;
    bool decoderOnly = false;
    bool ebook = false;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--receiver")
            receiver = true;
        else if (QByteArray(argv[i]) == "--groups")
            eachGroup = true;
        else if (QByteArray(argv[i]) == "--decoder")
            decoderOnly = true;
        else if (QByteArray(argv[i]) == "--ebook2cw")
            ebook = true;
        else
            seed = std::stoull(argv[i]);
    }
    BenchPass bench;
    try {
        bench = ebook ? KeyEbookPass(seed) : KeyBenchPass(seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestivo-listen-bench: %s\n", e.what());
        return 1;
    }
    const KeyedGroups& keyed = bench.keyed;
    if (keyed.ends.size() != static_cast<std::size_t>(keyed.groups.size())) {
        std::fprintf(stderr, "kestivo-listen-bench: %zu group ends for %lld groups\n",
                     keyed.ends.size(), static_cast<long long>(keyed.groups.size()));
        return 1;
    }
    if (decoderOnly) {
        double cpu = 0;
        const std::vector<std::optional<double>> share =
            DecoderShare(bench.audio, bench.sampleRate, 1.0, keyed, &cpu);
        std::vector<double> decided;
        for (std::size_t k = 0; k < share.size(); ++k) {
            if (share[k])
                decided.push_back(*share[k]);
            if (eachGroup)
                std::printf("%-8s ends %7.3f s  decided %7.3f s later\n",
                            qPrintable(keyed.groups[k]), keyed.ends[k], share[k].value_or(-1));
        }
        std::printf("groups keyed: %lld\n", static_cast<long long>(keyed.groups.size()));
        Print("the decoder's share (fed directly)", decided);
        return 0;
    }
    live::test::SoundServer server;
    if (const QString error = server.Start(48000); !error.isEmpty()) {
        std::fprintf(stderr, "kestivo-listen-bench: %s\n", qPrintable(error));
        return 77;
    }
    if (server.AddInput(QStringLiteral("Rig")) < 0)
        return 1;

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("pass.wav"));
    cwgen::WriteAudio(wav.toStdString(), bench.audio, bench.sampleRate);

    // The window as the program fits it.
    settings::Settings settings;
    settings.audioRecordings = dir.filePath(QStringLiteral("audio")).toStdString();
    TelemetryState state;
    ui::Form1 form(state, settings);
    ui::ArchiveSession session(form.Face(),
                               dir.filePath(QStringLiteral("archive.sqlite")).toStdString(),
                               std::string("BENCH"));
    ui::FollowController* following = ui::FollowController::Install(form.Face());
    QObject::connect(following, &ui::FollowController::TextReceived, &session,
                     &ui::ArchiveSession::LiveTextArrived);
    ui::Receiver* receiverWindow = ui::Receiver::Install(form.Face());
    QObject::connect(following, &ui::FollowController::SourceChanged, receiverWindow,
                     &ui::Receiver::SourceChanged);
    form.show();
    auto* box = form.findChild<QPlainTextEdit*>(QStringLiteral("Text8"));
    PaintWatch watch(*box, keyed.groups);

    AudioTap tap;
    if (!following->Follow(QStringLiteral("audio"), QStringLiteral("Rig")))
        return 1;
    auto* source = qobject_cast<live::AudioSource*>(following->Source());
    tap.startMs = source->listeningSince().toMSecsSinceEpoch();
    QObject::connect(
        source->audioFeed(), &live::AudioFeed::audio, source->audioFeed(),
        [&tap](const QVector<float>& mono, double rate, double start) {
            tap.Block(mono, rate, start);
        },
        Qt::DirectConnection);
    QSignalSpy status(source, &live::TextSource::statusChanged);
    while (source->state() != live::TextSource::State::Following)
        if (!status.wait(20000)) {
            std::fprintf(stderr, "kestivo-listen-bench: the input does not open\n");
            return 1;
        }
    if (receiver)
        receiverWindow->Show();
    live::bench::RunEventLoopFor(std::chrono::seconds(1));

    const auto threadsBefore = CpuByThread();
    const double cpu0 = live::bench::CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const qint64 launched = QDateTime::currentMSecsSinceEpoch();
    QProcess* player = server.Play(wav);
    QSignalSpy ended(player, &QProcess::finished);
    ended.wait(600000);
    const double cpu = live::bench::CpuSeconds() - cpu0;
    const auto threadsAfter = CpuByThread();
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    // The decoder's last groups come a few seconds behind the audio.
    live::bench::RunEventLoopFor(std::chrono::seconds(12));

    std::optional<double> fileStart;
    double firstBlock = 0;
    std::vector<double> delivery;
    {
        std::lock_guard lock(tap.mutex);
        fileStart = tap.fileStart;
        firstBlock = tap.firstBlock.value_or(0);
        delivery = tap.deliveryDelays;
    }
    // Audio time 0 on the wall clock (seconds since the epoch): listening's
    // start, moved to the latest moment every block's arrival allows.
    const double promptest =
        delivery.empty() ? 0.0 : *std::min_element(delivery.begin(), delivery.end());
    const double origin = static_cast<double>(tap.startMs) / 1000 + promptest;
    for (double& d : delivery)
        d -= promptest;
    if (!fileStart) {
        std::fprintf(stderr, "kestivo-listen-bench: the pass was not heard\n");
        return 1;
    }
    // The samples as played (16 bits), after the silence heard before them.
    const cwgen::Audio played = cwgen::ReadAudio(wav.toStdString());
    double decoderCpu = 0;
    const std::vector<std::optional<double>> decoderShare = DecoderShare(
        played.samples, played.sampleRate, *fileStart - firstBlock, keyed, &decoderCpu);
    const double playedSeconds = static_cast<double>(played.samples.size()) / played.sampleRate;

    std::vector<double> total, decoder, outside;
    for (std::size_t k = 0; k < keyed.ends.size(); ++k) {
        if (decoderShare[k])
            decoder.push_back(*decoderShare[k]);
        const qint64 painted = watch.Painted()[k];
        if (eachGroup)
            std::printf("%-8s ends %7.3f s  decided %7.3f s later  painted %7.3f s later\n",
                        qPrintable(keyed.groups[k]), keyed.ends[k], decoderShare[k].value_or(-1),
                        painted < 0 ? -1.0
                                    : static_cast<double>(painted) / 1000 - origin - *fileStart -
                                          keyed.ends[k]);
        if (painted < 0)
            continue;
        const double heard = origin + *fileStart + keyed.ends[k];
        const double late = static_cast<double>(painted) / 1000 - heard;
        total.push_back(late);
        if (decoderShare[k])
            outside.push_back(late - *decoderShare[k]);
    }
    following->Stop();

    std::printf("listening at 48 kHz%s: %.1f s of audio, %.2f CPU s: %.2f %% of one core\n",
                receiver ? " with the Receiver window" : "", seconds, cpu, 100 * cpu / seconds);
    if (eachGroup)
        for (const auto& [name, after] : threadsAfter) {
            double before = 0;
            for (const auto& [n, b] : threadsBefore)
                if (n == name)
                    before = b;
            std::printf("  thread %-16s %.2f CPU s\n", qPrintable(name), after - before);
        }
    std::printf("the decoder alone (10 ms pieces): %.2f CPU s: %.2f %% of one core\n", decoderCpu,
                100 * decoderCpu / (playedSeconds + 12));
    std::printf("groups keyed: %lld\n", static_cast<long long>(keyed.groups.size()));
    // The player cannot be heard before it was launched: a check on the
    // listening clock (negative: heard after the launch, as it must be).
    std::printf("the file's first sample heard %.3f s after the player was launched\n",
                origin - static_cast<double>(launched) / 1000 + *fileStart);
    Print("heard to painted in the window", total);
    Print("the decoder's share (fed directly)", decoder);
    Print("outside the decoder", outside);
    Print("audio blocks: heard to the thread", delivery);
    std::printf("listening's own clock dates the audio %.3f s earlier than that clock\n",
                promptest);
    return 0;
}
