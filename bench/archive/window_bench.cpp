// The main window's event loop while the archive is slow or hangs: the
// longest stall between two turns of the loop (a 1 ms timer that the loop
// runs), in milliseconds, while
//   - History refreshes a channel over 10,000 passes with 1,000,000 records
//     (each iteration picks the next channel and waits for its series);
//   - the PostgreSQL server hangs (its processes stopped for kHang): History
//     refreshes, the Passes list reloads and a pass is opened meanwhile.
// The window is the real one (Form1 with the archive fitted), offscreen.
//
// Figures: QT_QPA_PLATFORM=offscreen build/bench/archive/kestivo-archive-window-bench
#include "loaded_archive.h"

#include "archive/archive_session.h"
#include "archive/history_window.h"
#include "archive/passes_window.h"
#include "form1.h"

#include "kestivo/archive/pass_list_model.h"
#include "kestivo/telemetry_state.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace kestivo;
using namespace std::chrono_literals;

// How long the server hangs in the second benchmark.
constexpr auto kHang = 6s;

// The longest time between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter() {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
    }
    // Runs the loop until `done` holds or `limit` has passed.
    template <typename Done> void RunUntil(Done done, std::chrono::milliseconds limit) {
        QElapsedTimer total;
        total.start();
        since_.start();
        tick_.start();
        while (!done() && total.elapsed() < limit.count())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick_.stop();
        // A stall that is still going on at the end counts too.
        longest_ = std::max(longest_, since_.elapsed());
    }
    qint64 Longest() const { return longest_; }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

std::string ArchiveValue(const archive::ArchiveLocation& location) {
    if (location.engine == archive::Engine::Sqlite)
        return location.sqliteFile.toStdString();
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(location.user, location.host)
        .arg(location.port)
        .arg(location.database)
        .toStdString();
}

// The window with the archive fitted, History open.
struct ArchivedWindow {
    TelemetryState state;
    ui::Form1 form{state};
    ui::ArchiveSession session;
    ui::HistoryWindow* history = nullptr;

    explicit ArchivedWindow(const archive::ArchiveLocation& location)
        : session(form, ArchiveValue(location), std::string("BENCH")) {
        form.show();
        session.ShowHistory();
        history = session.History();
    }
    // Whether History shows the series it was last asked for.
    bool HistoryDone() const {
        return !history->findChild<QLabel*>(QStringLiteral("HistoryStatus"))
                    ->text()
                    .startsWith(QStringLiteral("Reading"));
    }
    QComboBox* Channel() const {
        return history->findChild<QComboBox*>(QStringLiteral("HistoryChannel"));
    }
};

archive::Engine EngineOf(const benchmark::State& state) {
    return state.range(1) == 0 ? archive::Engine::Sqlite : archive::Engine::PostgreSql;
}

void BM_WindowWhileHistoryRefreshes(benchmark::State& state) {
    const archive::ArchiveLocation* location =
        bench::LoadedArchive(EngineOf(state), static_cast<int>(state.range(0)));
    if (location == nullptr) {
        state.SkipWithError("no archive");
        return;
    }
    ArchivedWindow window(*location);
    StallMeter first;
    first.RunUntil([&] { return window.HistoryDone(); }, 120s);
    StallMeter meter;
    for (auto _ : state) {
        QComboBox* channel = window.Channel();
        channel->setCurrentIndex((channel->currentIndex() + 1) % channel->count());
        meter.RunUntil([&] { return window.HistoryDone(); }, 120s);
    }
    state.counters["longest_stall_ms"] = static_cast<double>(meter.Longest());
}

void BM_WindowWhileServerHangs(benchmark::State& state) {
    const archive::ArchiveLocation* location =
        bench::LoadedArchive(archive::Engine::PostgreSql, static_cast<int>(state.range(0)));
    testing::ThrowawayPostgres* server = bench::Server();
    if (location == nullptr || server == nullptr) {
        state.SkipWithError("no archive");
        return;
    }
    ArchivedWindow window(*location);
    StallMeter first;
    first.RunUntil([&] { return window.HistoryDone(); }, 120s);
    window.session.ShowPasses();
    first.RunUntil([&] { return window.session.Passes()->Model().rowCount() > 0; }, 120s);
    StallMeter meter;
    for (auto _ : state) {
        if (!server->Freeze()) {
            state.SkipWithError("the server cannot be stopped");
            return;
        }
        // Someone else's network comes back after a while.
        std::thread thaw([server] {
            std::this_thread::sleep_for(kHang);
            server->Thaw();
        });
        window.history->Refresh();
        window.session.Passes()->Model().Reload();
        window.session.OpenPass(1);
        meter.RunUntil([&] { return window.HistoryDone(); }, 120s);
        thaw.join();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(meter.Longest());
}

BENCHMARK(BM_WindowWhileHistoryRefreshes)
    ->ArgNames({"passes", "postgres"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowWhileServerHangs)
    ->ArgNames({"passes"})
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
