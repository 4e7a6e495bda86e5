// What the live benchmarks share: settings from the environment, the event
// loop run for a while, the decoder's way of appending, the process's CPU
// time, and the latency samples' statistics.
#pragma once

#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace kestivo::live::bench {

inline int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

inline double EnvSeconds(const char* name, double fallback) {
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok && value > 0 ? value : fallback;
}

inline void RunEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Open, append, close: the way fldigi writes its receive text.
inline void Append(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    ::close(fd);
}

inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for KESTIVO_IDLE_SECONDS (default 10) and records the
// share of one core the process took meanwhile as the "core_percent" counter.
inline void MeasureIdle(benchmark::State& state) {
    const auto idle = std::chrono::duration<double>(EnvSeconds("KESTIVO_IDLE_SECONDS", 10));
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunEventLoopFor(std::chrono::duration_cast<std::chrono::milliseconds>(idle));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["core_percent"] = 100.0 * (CpuSeconds() - cpu) / wall;
}

// Each iteration waits a random part of `checkPeriod` (a line is written at
// any moment of the follower's check period), appends a line to `path` and
// times until `progress` has grown, waiting with `waitFor`.
inline void TimeAppendedLines(benchmark::State& state, const QString& path,
                              std::chrono::milliseconds checkPeriod,
                              const std::function<qsizetype()>& progress,
                              const std::function<bool(const std::function<bool()>&)>& waitFor) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> phase(0, static_cast<int>(checkPeriod.count()) - 1);
    for (auto _ : state) {
        RunEventLoopFor(std::chrono::milliseconds(phase(random)));
        const qsizetype before = progress();
        const auto written = std::chrono::steady_clock::now();
        Append(path, "S1 80 40 C0 FF\n");
        if (!waitFor([&] { return progress() > before; })) {
            state.SkipWithError("the line never arrived");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count());
    }
}

inline double Quantile(const std::vector<double>& v, double q) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted.empty() ? 0 : sorted[at];
}

// One timed sample per repetition (KESTIVO_LATENCY_SAMPLES, default 40),
// reported as their distribution in milliseconds.
inline void AsLatencySamples(benchmark::internal::Benchmark* b) {
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(EnvInt("KESTIVO_LATENCY_SAMPLES", 40))
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return Quantile(v, 0); })
        ->ComputeStatistics("p90", [](const std::vector<double>& v) { return Quantile(v, 0.9); })
        ->ComputeStatistics("p99", [](const std::vector<double>& v) { return Quantile(v, 0.99); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return Quantile(v, 1); })
        ->ReportAggregatesOnly(true);
}

// One idle measurement of MeasureIdle.
inline void AsIdleMeasurement(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

} // namespace kestivo::live::bench
