// The CW decoder on a keyed beacon pass, clean and in white noise: CPU time
// per second of audio. A clean recording once took ten times a noisy one's
// (the key clicks beside the tone started a new channel every half second).
//   build/bench/core/kestivo-bench --benchmark_filter=CwPass
#include "kestivo/cw/decoder.h"
#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace {

// A 20 WPM pass of 15 lines (about two minutes), at `snrDb` or clean.
const std::vector<float>& Pass(std::optional<double> snrDb) {
    static std::vector<float> clean, noisy;
    std::vector<float>& audio = snrDb ? noisy : clean;
    if (audio.empty()) {
        kestivo::cwgen::KeyerOptions keyer;
        keyer.leadSeconds = 3;
        kestivo::cwgen::ChannelOptions channel;
        channel.snrDb = snrDb;
        audio = kestivo::cwgen::KeyAndDegrade(kestivo::cwgen::RandomBeaconPass(3, 15, 15).text,
                                              keyer, channel, 3);
    }
    return audio;
}

void BM_DecodeCwPass(benchmark::State& state, std::optional<double> snrDb) {
    const std::vector<float>& audio = Pass(snrDb);
    const double seconds =
        static_cast<double>(audio.size()) / kestivo::cwgen::KeyerOptions{}.sampleRate;
    for (auto _ : state) {
        kestivo::cw::Decoder decoder(kestivo::cwgen::KeyerOptions{}.sampleRate, 1);
        decoder.Feed(audio.data(), audio.size());
        decoder.Finish();
        benchmark::DoNotOptimize(decoder.TakeText());
    }
    // Seconds of audio decoded per second of CPU time.
    state.counters["audio_per_cpu"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_DecodeCwPass, clean, std::nullopt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeCwPass, snr_minus_9_dB, -9.0)->Unit(benchmark::kMillisecond);

} // namespace
