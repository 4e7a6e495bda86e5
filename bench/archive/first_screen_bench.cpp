// The first screen of the Passes and History windows over an SQLite archive
// of 10,000 passes with 100 records each: from making the window to its
// first picture (the list's first page, its columns fitted; the chart of a
// channel over every pass). With --screenshots FOLDER it also writes
// passes.png and history.png of that archive into FOLDER and ends.
//
// The argument is the number of passes (the test run uses 100 to keep the
// benchmark working; figures come from 10000). main is in window_bench.cpp.
#include "first_screen_bench.h"
#include "loaded_archive.h"

#include "kestivo/ui/history_window.h"
#include "kestivo/ui/passes_window.h"

#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/pass_list_model.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace {

using namespace kestivo::archive;
using namespace kestivo::ui;

// The loaded SQLite archive of `passes` passes, shared with the other cases.
const ArchiveLocation* SqliteArchive(int passes) {
    return kestivo::bench::LoadedArchive(Engine::Sqlite, passes);
}

// Runs the events until `done` holds; false after 30 s. The thread sleeps
// between events (a short timer wakes it to look at the deadline), so its
// CPU time is the window's own work, not a loop polling for the answer.
bool Until(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30000);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// CPU time of the whole process (the window's and the reader's threads), ms.
double ProcessCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
           (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

// The window shown with its rows or points in, and painted once.
bool FirstScreen(QWidget& window, const std::function<bool()>& filled, QPixmap* picture) {
    window.show();
    if (!Until(filled))
        return false;
    QCoreApplication::processEvents(); // the chart lays out its axes on a posted event
    const QPixmap pixmap = window.grab();
    if (picture != nullptr)
        *picture = pixmap;
    return !pixmap.isNull();
}

bool PassesFirstScreen(const ArchiveLocation& location, ArchiveWriter& writer,
                       QPixmap* picture = nullptr) {
    PassesWindow window(location, writer);
    window.resize(900, 480);
    return FirstScreen(
        window, [&] { return window.Model().rowCount() > 0; }, picture);
}

// "Li-Ion Bat Voltage" over every pass.
bool HistoryFirstScreen(const ArchiveLocation& location, QPixmap* picture = nullptr) {
    HistoryWindow window(location);
    window.resize(900, 560);
    auto* channel = window.findChild<QComboBox*>(QStringLiteral("HistoryChannel"));
    {
        const QSignalBlocker quiet(channel);
        channel->setCurrentIndex(channel->findData(13));
    }
    window.Refresh();
    return FirstScreen(
        window, [&] { return !window.Points().empty(); }, picture);
}

void BM_PassesWindowFirstScreen(benchmark::State& state) {
    const ArchiveLocation* location = SqliteArchive(static_cast<int>(state.range(0)));
    if (location == nullptr) {
        state.SkipWithError("no archive");
        return;
    }
    ArchiveWriter writer({*location, QStringLiteral("BENCH")});
    for (auto _ : state)
        if (!PassesFirstScreen(*location, writer)) {
            state.SkipWithError("the list stayed empty");
            return;
        }
}

void BM_HistoryWindowFirstScreen(benchmark::State& state) {
    const ArchiveLocation* location = SqliteArchive(static_cast<int>(state.range(0)));
    if (location == nullptr) {
        state.SkipWithError("no archive");
        return;
    }
    const double cpu = ProcessCpuMs();
    for (auto _ : state)
        if (!HistoryFirstScreen(*location)) {
            state.SkipWithError("the chart stayed empty");
            return;
        }
    // The CPU column is the window's thread; this adds the reader's.
    state.counters["process_cpu_ms"] =
        benchmark::Counter((ProcessCpuMs() - cpu) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_PassesWindowFirstScreen)
    ->ArgName("passes")
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HistoryWindowFirstScreen)
    ->ArgName("passes")
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// The README's pictures of both windows over 10,000 passes.
int kestivo::bench::WriteScreenshots(const QString& folder) {
    const ArchiveLocation* location = SqliteArchive(10000);
    if (location == nullptr)
        return 1;
    ArchiveWriter writer({*location, QStringLiteral("BENCH")});
    QPixmap passes;
    QPixmap history;
    if (!PassesFirstScreen(*location, writer, &passes) || !HistoryFirstScreen(*location, &history))
        return 1;
    // The list has few colours besides its text's smoothed edges, and a
    // palette of 256 keeps it small; the chart's bands and lines need their
    // own colours and are only packed hard.
    auto save = [&](const QPixmap& picture, const char* name, bool palette) {
        QImage image = picture.toImage();
        image = palette ? image.convertToFormat(QImage::Format_Indexed8,
                                                Qt::ThresholdDither | Qt::AvoidDither)
                        : image.convertToFormat(QImage::Format_RGB888);
        return image.save(QDir(folder).filePath(QString::fromLatin1(name)), "PNG", 0);
    };
    const bool saved = save(passes, "passes.png", true) && save(history, "history.png", false);
    if (!saved)
        std::cerr << "the pictures could not be written into " << folder.toStdString() << '\n';
    return saved ? 0 : 1;
}
