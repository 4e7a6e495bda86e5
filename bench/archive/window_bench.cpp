// The archive's windows on the offscreen platform. The main window's event
// loop while the archive is slow or hangs: the longest time an event waited
// for the loop (longest_stall_ms), while
//   - History refreshes a channel over 10,000 passes with 1,000,000 records
//     (each iteration picks the next channel and waits for its series);
//   - the PostgreSQL server hangs (its processes stopped for kHang): History
//     refreshes, the Passes list reloads and a pass is opened meanwhile.
// The window is the real one (Form1 with the archive fitted). The first
// screens of the Passes and History windows are in first_screen_bench.cpp.
//
// Figures: build/bench/archive/kestivo-archive-window-bench
// The README's pictures of both windows:
//   build/bench/archive/kestivo-archive-window-bench --screenshots docs
#include "first_screen_bench.h"
#include "loaded_archive.h"

#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/fonts.h"
#include "kestivo/ui/form1.h"
#include "kestivo/ui/history_window.h"
#include "kestivo/ui/passes_window.h"

#include "kestivo/archive/pass_list_model.h"
#include "kestivo/telemetry_state.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace kestivo;
using namespace std::chrono_literals;

// How long the server hangs in the second benchmark.
constexpr auto kHang = 6s;

// The longest time an event waited for the window's loop, from Start on: a
// thread posts a stamped event every 2 ms and the loop notes how late it
// ran, so a stall inside any call of the window thread (a query run there)
// shows as well as one in the loop.
class StallMeter {
public:
    ~StallMeter() { Stop(); }
    void Start() {
        running_ = true;
        pinger_ = std::thread([this] {
            while (running_) {
                const auto posted = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(
                    &receiver_,
                    [this, posted] {
                        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - posted)
                                              .count();
                        longest_ = std::max<qint64>(longest_, late);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    // Runs the loop until `done` holds or `limit` has passed.
    template <typename Done> void RunUntil(Done done, std::chrono::milliseconds limit) {
        QElapsedTimer total;
        total.start();
        while (!done() && total.elapsed() < limit.count())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // The longest wait; the events still queued are run first.
    qint64 Longest() {
        Stop();
        QApplication::processEvents();
        return longest_;
    }

private:
    void Stop() {
        running_ = false;
        if (pinger_.joinable())
            pinger_.join();
    }

    QObject receiver_;
    std::atomic<bool> running_{false};
    std::thread pinger_;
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
        : session(form.Face(), ArchiveValue(location), std::string("BENCH")) {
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
    meter.Start();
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
    meter.Start();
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
    ->Args({100, 0}) // the smoke test's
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kestivo::ui::InstallFontSubstitutions();
    if (argc == 3 && std::strcmp(argv[1], "--screenshots") == 0)
        return kestivo::bench::WriteScreenshots(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
