#include "loaded_archive.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/decoded_pass.h"
#include "kestivo/archive/pass_snapshot.h"
#include "schema.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVariant>

#include <iostream>
#include <map>
#include <memory>
#include <random>

namespace kestivo::bench {

using namespace archive;

namespace {

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

} // namespace

testing::ThrowawayPostgres* Server() {
    static std::unique_ptr<testing::ThrowawayPostgres> server = [] {
        auto started = std::make_unique<testing::ThrowawayPostgres>();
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

namespace {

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
    // Loaded past the writer: each pass's records summed up as it would.
    if (!c.Begin() || !SummarisePasses(c, 0) || !c.Commit())
        return false;
    // As an archive in use: statistics made, and on PostgreSQL the tables
    // vacuumed as its autovacuum does after a while.
    const bool ok = location.engine == Engine::Sqlite
                        ? c.Exec(QStringLiteral("ANALYZE"))
                        : c.Exec(QStringLiteral("VACUUM ANALYZE passes")) &&
                              c.Exec(QStringLiteral("VACUUM ANALYZE records")) &&
                              c.Exec(QStringLiteral("VACUUM ANALYZE pass_summaries"));
    if (!ok)
        std::cerr << "the loaded archive is not ready: " << c.Error().toStdString() << '\n';
    return ok;
}

} // namespace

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

} // namespace kestivo::bench
