// What following costs the window and how late the window is.
//
// Latency: from a line appended to the followed file (open, append, close)
// to the window refreshed: the line is in the input box, decoded into the
// telemetry state, and the refresh the edit posted (the chart) has run. The
// window is the program's own (offscreen), with the archive on an SQLite
// file in a temporary folder, as the program runs it. With change
// notifications and with the half-second check alone.
//
// Idle cost: the share of one core the whole window process takes over
// KESTIVO_IDLE_SECONDS (default 10) while it follows a file, or fldigi (a
// stand-in in the same process, whose serving counts too), and nothing
// arrives; and the window following nothing, for comparison.
//
//   QT_QPA_PLATFORM=offscreen kestivo-follow-window-bench [--benchmark_filter=...]
#include "bench_support.h"
#include "fake_fldigi.h"
#include "kestivo/ui/archive_session.h"
#include "kestivo/ui/follow_controller.h"
#include "kestivo/ui/form1.h"

#include "kestivo/file_follower.h"
#include "kestivo/telemetry_state.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestivo;
using namespace kestivo::live::bench;

// The main window as the program fits it, archiving into `dir`.
struct Window {
    explicit Window(const QTemporaryDir& dir) {
        form = std::make_unique<ui::Form1>(state);
        session = std::make_unique<ui::ArchiveSession>(
            form->Face(), QDir(dir.path()).filePath("archive.sqlite").toStdString(),
            std::string("BENCH"));
        following = ui::FollowController::Install(form->Face());
        QObject::connect(following, &ui::FollowController::TextReceived, session.get(),
                         &ui::ArchiveSession::LiveTextArrived);
        form->show();
        box = form->findChild<QPlainTextEdit*>(QStringLiteral("Text8"));
    }
    ~Window() {
        following->Stop();
        session.reset();
    }
    // The records decoded so far.
    qsizetype Records() const {
        qsizetype n = 0;
        for (const Tag tag : {Tag::M2, Tag::S1, Tag::M4, Tag::S2, Tag::M6})
            n += state.Count(tag);
        return n;
    }
    // Waits on the box's edits until `condition` holds, then lets the
    // refresh that the edit posted run.
    bool WaitFor(const std::function<bool()>& condition) const {
        QSignalSpy edits(box, &QPlainTextEdit::textChanged);
        for (int waits = 0; !condition(); ++waits)
            if (waits == 100 || !edits.wait(10000))
                return false;
        QCoreApplication::processEvents();
        return true;
    }

    TelemetryState state;
    std::unique_ptr<ui::Form1> form;
    std::unique_ptr<ui::ArchiveSession> session;
    ui::FollowController* following = nullptr;
    QPlainTextEdit* box = nullptr;
};

void BM_FileLineToWindow(benchmark::State& state, bool notifications) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("rx.txt");
    Append(path, "RU2VEZ\n");
    Window w(dir);
    w.following->FollowFile(path);
    if (auto* follower = dynamic_cast<live::FileFollower*>(w.following->Source())) {
        follower->stop();
        follower->setNotificationsEnabled(notifications);
        follower->start();
    }
    if (!w.WaitFor([&] { return !w.box->toPlainText().isEmpty(); }))
        state.SkipWithError("following never started");
    TimeAppendedLines(
        state, path, live::FileFollower::kCheckPeriod, [&] { return w.Records(); },
        [&](const std::function<bool()>& condition) { return w.WaitFor(condition); });
}

enum class Idle { Nothing, File, Fldigi };

void BM_IdleWindow(benchmark::State& state, Idle what) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("rx.txt");
        Append(path, "RU2VEZ M2 1A2 3F4\n");
        live::test::FakeFldigi fldigi;
        fldigi.setText("RU2VEZ M2 1A2 3F4\n");
        Window w(dir);
        if (what == Idle::File)
            w.following->FollowFile(path);
        else if (what == Idle::Fldigi)
            w.following->FollowFldigi(fldigi.address().text());
        if (what != Idle::Nothing && !w.WaitFor([&] { return w.Records() == 1; }))
            state.SkipWithError("following never started");
        // The first pass reaches the archive before the idle time begins.
        w.session->Current().Flush();
        if (!w.session->Writer()->Flush(ui::ArchiveSession::kFinishTimeout))
            state.SkipWithError("the archive was not written");
        MeasureIdle(state);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    for (const bool notifications : {true, false})
        benchmark::RegisterBenchmark(notifications ? "FileLineToWindow/notifications"
                                                   : "FileLineToWindow/periodic_check_only",
                                     BM_FileLineToWindow, notifications)
            ->Apply(AsLatencySamples);
    const std::pair<const char*, Idle> idle[] = {
        {"IdleWindow/not_following", Idle::Nothing},
        {"IdleWindow/following_file", Idle::File},
        {"IdleWindow/following_fldigi_stand_in", Idle::Fldigi},
    };
    for (const auto& [name, what] : idle)
        benchmark::RegisterBenchmark(name, BM_IdleWindow, what)->Apply(AsIdleMeasurement);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
