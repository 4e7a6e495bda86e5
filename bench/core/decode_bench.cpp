// The decode pass over generated texts, against the plain scan for CR LF
// pairs over the same texts: the floor that no decoder can go below.
#include "pass_text.h"

#include "kestivo/decoder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using kestivo::bench::CachedPassText;

// Counts one item per generated line (range(0)) and two bytes per UTF-16 code unit, so a
// 1,000-unit text counts 2,000 bytes per iteration. Both benchmarks report through here, so their
// rates compare on the same text.
void Report(benchmark::State& state, const std::u16string& text) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}

void BM_DecodeTelemetryText(benchmark::State& state) {
    const std::u16string& text = CachedPassText(static_cast<int>(state.range(0)));
    // One state object is created before timing and passed to every iteration, so its allocation
    // stays out of the measured time.
    auto telemetry = std::make_unique<kestivo::TelemetryState>();
    for (auto _ : state) {
        kestivo::DecodeTelemetryText(*telemetry, text);
        // The decode's only effect is on the state, so the pointer is marked as used and memory is
        // clobbered to stop the compiler from dropping or hoisting the call.
        benchmark::DoNotOptimize(telemetry.get());
        benchmark::ClobberMemory();
    }
    Report(state, text);
}

void BM_LineScan(benchmark::State& state) {
    const std::u16string& text = CachedPassText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const char16_t* p = text.data();
        const std::size_t size = text.size();
        std::size_t pairs = 0;
        // The loop stops one unit short of the end so p[i + 1] stays in range; adding the
        // comparison instead of branching counts "A\r\nB" as one pair.
        for (std::size_t i = 0; i + 1 < size; ++i)
            pairs += static_cast<std::size_t>(p[i] == u'\r' && p[i + 1] == u'\n');
        benchmark::DoNotOptimize(pairs);
    }
    Report(state, text);
}

BENCHMARK(BM_DecodeTelemetryText)->Arg(40)->Arg(32767)->Arg(1000000);
BENCHMARK(BM_LineScan)->Arg(40)->Arg(32767)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
