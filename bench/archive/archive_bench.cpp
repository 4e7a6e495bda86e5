// The archive's speed: writing a 500-line pass on the writer thread, and,
// over 10,000 passes with 100 records each (1,000,000 records), the first
// screen of the Passes list and one channel's history over all of it. Each
// on SQLite and on a throwaway PostgreSQL server.
//
// The argument is the number of passes in the archive that is read (the test
// run uses 100 to keep the benchmark working; figures come from 10000).
#include "loaded_archive.h"
#include "pass_text.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/decoded_pass.h"
#include "kestivo/archive/history.h"
#include "kestivo/archive/pass_list_model.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace kestivo::archive;
using kestivo::bench::FreshArchive;
using kestivo::bench::LoadedArchive;
using namespace std::chrono_literals;

QString Text(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

Engine EngineOf(const benchmark::State& state) {
    return state.range(1) == 0 ? Engine::Sqlite : Engine::PostgreSql;
}

// A 500-line pass handed to the writer and written, new each time or the
// same pass again (as while typing).
void ArchivePass(benchmark::State& state, bool sameRow) {
    const auto location = FreshArchive(EngineOf(state), QStringLiteral("write-%1").arg(sameRow));
    if (!location) {
        state.SkipWithError("no archive");
        return;
    }
    ArchiveWriter writer({*location, QStringLiteral("BENCH"), {}, 1s});
    PassSnapshot pass;
    pass.key = NewPassKey();
    pass.receivedUtc = QDateTime::currentDateTimeUtc();
    pass.text = Text(kestivo::bench::PassText(500));
    writer.Submit(pass);
    if (!writer.Flush(60s)) {
        state.SkipWithError("the archive cannot be written");
        return;
    }
    for (auto _ : state) {
        if (!sameRow)
            pass.key = NewPassKey();
        writer.Submit(pass);
        if (!writer.Flush(60s)) {
            state.SkipWithError("a write failed");
            return;
        }
    }
}

void BM_ArchiveNewPass500(benchmark::State& state) {
    ArchivePass(state, false);
}
void BM_ArchiveSamePass500(benchmark::State& state) {
    ArchivePass(state, true);
}

// Opening the Passes list: the model's connection, its first page and the
// texts of a screenful of rows.
void BM_PassListFirstScreen(benchmark::State& state) {
    const ArchiveLocation* location =
        LoadedArchive(EngineOf(state), static_cast<int>(state.range(0)));
    if (location == nullptr) {
        state.SkipWithError("no archive");
        return;
    }
    for (auto _ : state) {
        PassListModel model(*location);
        model.fetchMore({});
        // The page is read on the model's reader thread.
        const QDeadlineTimer deadline(30000);
        while (model.Reading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (int row = 0; row < 40 && row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
        if (model.rowCount() == 0) {
            state.SkipWithError("the list is empty");
            return;
        }
    }
}

// "Total Voltage" over every pass, on the History window's open connection.
void BM_HistoryAllPasses(benchmark::State& state) {
    const ArchiveLocation* location =
        LoadedArchive(EngineOf(state), static_cast<int>(state.range(0)));
    if (location == nullptr) {
        state.SkipWithError("no archive");
        return;
    }
    ArchiveConnection connection(*location, QStringLiteral("history"));
    HistoryFilter filter;
    filter.channel = 10;
    std::vector<HistoryPoint> points;
    for (auto _ : state) {
        if (!QueryHistory(connection, filter, points)) {
            state.SkipWithError(connection.Error().toStdString().c_str());
            return;
        }
    }
    state.counters["points"] = static_cast<double>(points.size());
}

void Engines(benchmark::internal::Benchmark* b) {
    b->ArgNames({"passes", "postgres"});
    for (int engine : {0, 1})
        for (int passes : {100, 10000})
            b->Args({passes, engine});
}

void WriteEngines(benchmark::internal::Benchmark* b) {
    b->ArgNames({"lines", "postgres"});
    b->Args({500, 0})->Args({500, 1});
}

BENCHMARK(BM_ArchiveNewPass500)->Apply(WriteEngines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveSamePass500)->Apply(WriteEngines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PassListFirstScreen)->Apply(Engines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryAllPasses)->Apply(Engines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
