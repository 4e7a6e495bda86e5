// The Receiver window's cost while listening (Google Benchmark): a feed
// plays CW audio at 48 kHz in 20 ms blocks at real-time pace for
// KESTIVO_FEED_SECONDS (default 20), with the decoder's reading after each
// block, and the share of one core the whole process takes is recorded as
// "core_percent": once with no window open (the feed alone), once with the
// window shown and drawing. Their difference is the window's cost.
#include "bench_support.h"
#include "stand_in_feed.h"

#include "kestivo/ui/receiver_window.h"

#include <QApplication>

#include <memory>

namespace {

using kestivo::live::bench::AsIdleMeasurement;
using kestivo::live::bench::CpuSeconds;
using kestivo::live::bench::EnvSeconds;

constexpr int kRate = 48000;
constexpr int kBlock = kRate / 50; // 20 ms

// Emits the audio without decoding it: only the window's work is measured
// beside the timer's.
class PacedFeed : public kestivo::live::AudioFeed {
public:
    void LockTone(double) override {}
    void AutoTone() override {}
    void FixWpm(double) override {}
    void AutoWpm() override {}
    void Emit(const QVector<float>& block, double at, const kestivo::cw::Status& status) {
        emit audio(block, kRate, at);
        emit decoderStatus(status);
    }
};

void BM_Listening(benchmark::State& state, bool windowOpen) {
    const std::vector<float> audio = kestivo::ui::test::KeyedAudio(
        "RU2VEZ RU2VEZ = M2 1A2 3F4 5B6 S1 7C8 9D0 M4 AE1 BF2 RU2VEZ +", kRate, 800, 20, 0, 10);
    for (auto _ : state) {
        PacedFeed feed;
        std::unique_ptr<kestivo::ui::ReceiverWindow> window;
        if (windowOpen) {
            window = std::make_unique<kestivo::ui::ReceiverWindow>();
            window->SetFeed(&feed);
            window->resize(800, 440);
            window->show();
        }
        kestivo::cw::Status status;
        status.toneHz = 800;
        status.wpm = 20;
        status.snrDb = 10;
        status.signal = true;
        std::size_t at = 0;
        double seconds = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (at + kBlock > audio.size())
                at = 0;
            const QVector<float> block(audio.begin() + static_cast<std::ptrdiff_t>(at),
                                       audio.begin() + static_cast<std::ptrdiff_t>(at + kBlock));
            at += kBlock;
            feed.Emit(block, seconds, status);
            seconds += static_cast<double>(kBlock) / kRate;
        });
        timer.start(1000 * kBlock / kRate);
        const auto run = std::chrono::duration<double>(EnvSeconds("KESTIVO_FEED_SECONDS", 20));
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        kestivo::live::bench::RunEventLoopFor(
            std::chrono::duration_cast<std::chrono::milliseconds>(run));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["core_percent"] = 100.0 * (CpuSeconds() - cpu) / wall;
        state.counters["audio_seconds"] = seconds;
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("Listening48k/no_window", BM_Listening, false)
        ->Apply(AsIdleMeasurement);
    benchmark::RegisterBenchmark("Listening48k/receiver_window", BM_Listening, true)
        ->Apply(AsIdleMeasurement);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
