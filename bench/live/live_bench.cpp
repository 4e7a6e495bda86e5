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
// KESTIVO_CHECK_PERIOD_MS sets the follower's check period of the latency
// cases (the program's, 500 ms, unless set; the smoke run shortens it).
#include "kestivo/file_follower.h"
#include "kestivo/fldigi_client.h"

#include "bench_support.h"
#include "fake_fldigi.h"
#include "source_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace kestivo::live;
using namespace kestivo::live::bench;

void BM_FileLineToSignal(benchmark::State& state, bool notifications) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("rx.txt");
    Append(path, "RU2VEZ\n");
    const std::chrono::milliseconds period(
        EnvInt("KESTIVO_CHECK_PERIOD_MS", static_cast<int>(FileFollower::kCheckPeriod.count())));
    FileFollower follower(path);
    follower.setNotificationsEnabled(notifications);
    follower.setCheckPeriod(period);
    test::SourceLog log(follower);
    follower.start();
    if (!log.waitFor([&] { return log.passes == 1; }))
        state.SkipWithError("the follower never started");
    TimeAppendedLines(
        state, path, period, [&] { return log.passText.size(); },
        [&](const std::function<bool()>& condition) { return log.waitFor(condition); });
}

enum class Idle { FilePeriodic, FileNotified, FldigiRunning, FldigiAbsent };

void BM_IdleFollowing(benchmark::State& state, Idle what) {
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

        MeasureIdle(state);
        source->stop();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const bool notifications : {true, false}) {
        benchmark::RegisterBenchmark(notifications ? "FileLineToSignal/notifications"
                                                   : "FileLineToSignal/periodic_check_only",
                                     BM_FileLineToSignal, notifications)
            ->Apply(AsLatencySamples);
    }
    const std::pair<const char*, Idle> idle[] = {
        {"IdleFollowing/file_periodic_check_only", Idle::FilePeriodic},
        {"IdleFollowing/file_with_notifications", Idle::FileNotified},
        {"IdleFollowing/fldigi_stand_in_polled", Idle::FldigiRunning},
        {"IdleFollowing/fldigi_not_running", Idle::FldigiAbsent},
    };
    for (const auto& [name, what] : idle)
        benchmark::RegisterBenchmark(name, BM_IdleFollowing, what)->Apply(AsIdleMeasurement);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
