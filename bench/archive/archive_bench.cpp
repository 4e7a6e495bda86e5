// The archive's speed: writing a 500-line pass on the writer thread, and,
// over 10,000 passes with 100 records each (1,000,000 records), the first
// screen of the Passes list and one channel's history over all of it. Each
// on SQLite and on a throwaway PostgreSQL server.
//
// The argument is the number of passes in the archive that is read (the test
// run uses 100 to keep the benchmark working; figures come from 10000).
#include "pass_text.h"
#include "pg_server.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/archive_writer.h"
#include "kestivo/archive/decoded_pass.h"
#include "kestivo/archive/history.h"
#include "kestivo/archive/pass_list_model.h"

#include <QCoreApplication>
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
using namespace std::chrono_literals;

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

kestivo::testing::ThrowawayPostgres* Server() {
    static std::unique_ptr<kestivo::testing::ThrowawayPostgres> server = [] {
        auto started = std::make_unique<kestivo::testing::ThrowawayPostgres>();
        if (!started->Start()) {
            std::cerr << "no PostgreSQL server: " << started->Error().toStdString() << '\n';
            started.reset();
        }
        return started;
    }();
    return server.get();
}

// A new empty archive on the engine; nothing when it cannot be made.
std::optional<ArchiveLocation> FreshArchive(Engine engine, const QString& name) {
    if (engine == Engine::Sqlite) {
        ArchiveLocation location;
        location.sqliteFile = Scratch().filePath(name + QStringLiteral(".sqlite"));
        return location;
    }
    if (Server() == nullptr)
        return std::nullopt;
    const QString database = Server()->CreateDatabase();
    if (database.isEmpty())
        return std::nullopt;
    return Server()->Location(database);
}

QString Text(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Pass `n` of the large archive: 20 lines of each tag, random fields.
QString PopulationText(int n) {
    std::mt19937 random(static_cast<unsigned>(n));
    QStringList lines{n % 3 == 0 ? QStringLiteral("DA2ROV") : QStringLiteral("RU2VEZ")};
    auto hex = [&](int digits) {
        return QStringLiteral("%1").arg(random() % (1u << (4 * digits)), digits, 16,
                                        QLatin1Char('0'));
    };
    for (int i = 0; i < 20; ++i) {
        lines << QStringLiteral("M2 %1 %2").arg(hex(3), hex(3))
              << QStringLiteral("S1 %1 %2 %3 %4").arg(hex(2), hex(2), hex(2), hex(2))
              << QStringLiteral("M4 %1 %2").arg(hex(3), hex(3))
              << QStringLiteral("S2 %1 %2 %3 %4").arg(hex(2), hex(2), hex(2), hex(2))
              << QStringLiteral("M6 %1 %2 %3").arg(hex(3), hex(3), hex(1));
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool Run(ArchiveConnection& c, const QString& sql, const QVariantList& values) {
    QSqlQuery q(c.Database());
    if (!c.Prepare(q, sql))
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(static_cast<int>(i), values[i]);
    return c.Exec(q);
}

// Loads `passes` passes one hour apart, with their records, in large
// transactions (the write path is measured on its own).
bool Populate(const ArchiveLocation& location, int passes) {
    ArchiveConnection c(location, QStringLiteral("loader"));
    // SQLite: no waiting for the disk while loading. PostgreSQL: commits
    // that are on disk when VACUUM comes (the test server commits
    // asynchronously, and VACUUM cannot mark pages of unflushed commits as
    // visible to all, which index-only scans need).
    const QString setup = location.engine == Engine::Sqlite
                              ? QStringLiteral("PRAGMA synchronous = OFF")
                              : QStringLiteral("SET synchronous_commit = on");
    if (!c.Open() || !c.Exec(setup))
        return false;
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QString now = UtcText(QDateTime::currentDateTimeUtc());
    constexpr int kPerCommit = 500;
    for (int first = 1; first <= passes; first += kPerCommit) {
        if (!c.Begin())
            return false;
        for (int id = first; id < first + kPerCommit && id <= passes; ++id) {
            const QString text = PopulationText(id);
            const DecodedPass d = DecodePass(text);
            if (!Run(c,
                     QStringLiteral("INSERT INTO passes (id, received_utc, station, satellite, "
                                    "source, text, m2_count, s1_count, m4_count, s2_count, "
                                    "m6_count, updated_utc) VALUES (?, ?, 'BENCH', ?, 'typed', "
                                    "?, ?, ?, ?, ?, ?, ?)"),
                     {id, UtcText(start.addSecs(3600LL * id)), d.satellite, text, d.counts[0],
                      d.counts[1], d.counts[2], d.counts[3], d.counts[4], now}))
                return false;
            QString sql = QStringLiteral("INSERT INTO records (pass_id, tag, record, field0, "
                                         "field1, field2, field3) VALUES ");
            QVariantList values;
            for (std::size_t i = 0; i < d.records.size(); ++i) {
                const StoredRecord& r = d.records[i];
                sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?)")
                              : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?)");
                values << id << QString::fromLatin1(kestivo::TagName(r.tag)) << r.record
                       << r.field[0] << r.field[1] << r.field[2] << r.field[3];
            }
            if (!Run(c, sql, values))
                return false;
        }
        if (!c.Commit())
            return false;
    }
    // As an archive in use: statistics made, and on PostgreSQL the tables
    // vacuumed as its autovacuum does after a while.
    const bool ok = location.engine == Engine::Sqlite
                        ? c.Exec(QStringLiteral("ANALYZE"))
                        : c.Exec(QStringLiteral("VACUUM ANALYZE passes")) &&
                              c.Exec(QStringLiteral("VACUUM ANALYZE records"));
    if (!ok)
        std::cerr << "the loaded archive is not ready: " << c.Error().toStdString() << '\n';
    return ok;
}

// One archive of each size and engine, loaded once per run.
const ArchiveLocation* LoadedArchive(Engine engine, int passes) {
    static std::map<std::pair<Engine, int>, std::optional<ArchiveLocation>> loaded;
    auto [it, fresh] = loaded.try_emplace({engine, passes});
    if (fresh) {
        it->second = FreshArchive(engine, QStringLiteral("loaded-%1").arg(passes));
        if (it->second && !Populate(*it->second, passes))
            it->second.reset();
    }
    return it->second ? &*it->second : nullptr;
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
