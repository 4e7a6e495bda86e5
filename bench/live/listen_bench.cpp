// What listening to a sound card costs and how late its text is, without a
// window: an AudioSource on a throwaway PulseAudio server's input at
// 48 kHz while a keyed pass plays into it.
//
// - CPU: the share of one core the process takes while listening
//   (getrusage over the pass's playing time): reading, decoding and
//   recording the audio.
// - Latency: for each character, from the audio time it was heard (its
//   arrival time) to the source's signal on the window thread; the window's
//   own refresh after that is measured by kestivo-follow-window-bench.
//
//   kestivo-listen-bench [SEED]
#include "kestivo/audio_source.h"
#include "kestivo/cwgen/audio_file.h"
#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"

#include "sound_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using namespace kestivo;
    live::test::SoundServer server;
    if (const QString error = server.Start(48000); !error.isEmpty()) {
        std::fprintf(stderr, "kestivo-listen-bench: %s\n", qPrintable(error));
        return 77;
    }
    if (server.AddInput(QStringLiteral("Rig")) < 0)
        return 1;
    QTemporaryDir dir;
    const std::uint64_t seed = argc > 1 ? std::stoull(argv[1]) : 1;
    const cwgen::BeaconPass pass = cwgen::RandomBeaconPass(seed, 8, 8);
    cwgen::KeyerOptions keyer;
    keyer.wpm = 22;
    keyer.sampleRate = 48000;
    cwgen::ChannelOptions channel;
    channel.snrDb = 6;
    const QString wav = dir.filePath(QStringLiteral("pass.wav"));
    cwgen::WriteAudio(wav.toStdString(), cwgen::KeyAndDegrade(pass.text, keyer, channel, seed),
                      keyer.sampleRate);

    live::AudioSource source(QStringLiteral("Rig"), {dir.filePath(QStringLiteral("audio"))});
    std::vector<double> latencies;
    const auto heard = [&] {
        latencies.push_back(
            static_cast<double>(source.textTime().msecsTo(QDateTime::currentDateTimeUtc())) / 1000);
    };
    QObject::connect(&source, &live::TextSource::newPass, heard);
    QObject::connect(&source, &live::TextSource::textArrived, heard);
    QSignalSpy status(&source, &live::TextSource::statusChanged);
    source.start();
    while (source.state() != live::TextSource::State::Following)
        if (!status.wait(20000))
            return 1;

    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QProcess* player = server.Play(wav);
    QSignalSpy ended(player, &QProcess::finished);
    ended.wait(600000);
    const double cpu = CpuSeconds() - cpu0;
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    // The last characters come a few seconds behind the audio.
    QSignalSpy more(&source, &live::TextSource::textArrived);
    while (more.wait(6000)) {
    }
    source.stop();

    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double share) {
        return latencies.empty()
                   ? 0.0
                   : latencies[std::min(
                         latencies.size() - 1,
                         static_cast<std::size_t>(share * static_cast<double>(latencies.size())))];
    };
    std::printf("listening at 48 kHz: %.1f s of audio, %.2f CPU s: %.2f %% of one core\n", seconds,
                cpu, 100 * cpu / seconds);
    std::printf("characters: %zu; heard-to-signal latency median %.2f s, 90th %.2f s, max %.2f s\n",
                latencies.size(), at(0.5), at(0.9), latencies.empty() ? 0.0 : latencies.back());
    return 0;
}
