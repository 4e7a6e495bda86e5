// What following costs and how late it is.
//
// Latency: from a line appended to the followed file (open, append, close,
// the way fldigi writes) to the follower's textArrived, with change
// notifications and with the half-second check alone (file systems whose
// notifications never arrive). Each sample writes at a random moment of the
// check period; the aggregates give the distribution.
//
// Idle cost: the share of one core that a started source takes while nothing
// arrives (getrusage over KESTIVO_IDLE_SECONDS, default 10): the follower of
// a file, the fldigi client polling a stand-in fldigi in the same process
// (its serving counts too), and the client retrying while fldigi is not
// running.
//
//   kestivo-live-bench [--benchmark_filter=...]
//   KESTIVO_LATENCY_SAMPLES=200 KESTIVO_IDLE_SECONDS=30 kestivo-live-bench
#include "kestivo/file_follower.h"
#include "kestivo/fldigi_client.h"

#include "fake_fldigi.h"
#include "source_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace kestivo::live;
using Clock = std::chrono::steady_clock;

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
double EnvSeconds(const char* name, double fallback) {
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok && value > 0 ? value : fallback;
}

void RunEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

void Append(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    ::close(fd);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_FileLineToSignal(benchmark::State& state, bool notifications) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("rx.txt");
    Append(path, "RU2VEZ\n");
    FileFollower follower(path);
    follower.setNotificationsEnabled(notifications);
    test::SourceLog log(follower);
    follower.start();
    if (!log.waitFor([&] { return log.passes == 1; }))
        state.SkipWithError("the follower never started");
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> phase(
        0, static_cast<int>(FileFollower::kCheckPeriod.count()) - 1);
    for (auto _ : state) {
        RunEventLoopFor(std::chrono::milliseconds(phase(random)));
        const qsizetype before = log.passText.size();
        const auto written = Clock::now();
        Append(path, "S1 80 40 C0 FF\n");
        if (!log.waitFor([&] { return log.passText.size() > before; })) {
            state.SkipWithError("the line never arrived");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - written).count());
    }
}

enum class Idle { FilePeriodic, FileNotified, FldigiRunning, FldigiAbsent };

void BM_IdleFollowing(benchmark::State& state, Idle what) {
    const auto idle = std::chrono::duration<double>(EnvSeconds("KESTIVO_IDLE_SECONDS", 10));
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("rx.txt");
        Append(path, "RU2VEZ\n");
        test::FakeFldigi fldigi;
        fldigi.setText("RU2VEZ ");
        std::unique_ptr<TextSource> source;
        if (what == Idle::FilePeriodic || what == Idle::FileNotified) {
            auto follower = std::make_unique<FileFollower>(path);
            follower->setNotificationsEnabled(what == Idle::FileNotified);
            source = std::move(follower);
        } else {
            if (what == Idle::FldigiAbsent)
                fldigi.goAway();
            source = std::make_unique<FldigiClient>(fldigi.address());
        }
        test::SourceLog log(*source);
        source->start();
        log.waitFor([&] { return !log.statuses.isEmpty(); });

        const double cpu = CpuSeconds();
        const auto start = Clock::now();
        RunEventLoopFor(std::chrono::duration_cast<std::chrono::milliseconds>(idle));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["core_percent"] = 100.0 * (CpuSeconds() - cpu) / wall;
        source->stop();
    }
}

double Quantile(const std::vector<double>& v, double q) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted.empty() ? 0 : sorted[at];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int samples = EnvInt("KESTIVO_LATENCY_SAMPLES", 40);
    for (const bool notifications : {true, false}) {
        benchmark::RegisterBenchmark(notifications ? "FileLineToSignal/notifications"
                                                   : "FileLineToSignal/periodic_check_only",
                                     BM_FileLineToSignal, notifications)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(samples)
            ->ComputeStatistics("min", [](const std::vector<double>& v) { return Quantile(v, 0); })
            ->ComputeStatistics("p90",
                                [](const std::vector<double>& v) { return Quantile(v, 0.9); })
            ->ComputeStatistics("p99",
                                [](const std::vector<double>& v) { return Quantile(v, 0.99); })
            ->ComputeStatistics("max", [](const std::vector<double>& v) { return Quantile(v, 1); })
            ->ReportAggregatesOnly(true);
    }
    const std::pair<const char*, Idle> idle[] = {
        {"IdleFollowing/file_periodic_check_only", Idle::FilePeriodic},
        {"IdleFollowing/file_with_notifications", Idle::FileNotified},
        {"IdleFollowing/fldigi_stand_in_polled", Idle::FldigiRunning},
        {"IdleFollowing/fldigi_not_running", Idle::FldigiAbsent},
    };
    for (const auto& [name, what] : idle)
        benchmark::RegisterBenchmark(name, BM_IdleFollowing, what)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
