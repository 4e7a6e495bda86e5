#include "kestivo/archive/pass_store.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/decoded_pass.h"
#include "kestivo/archive/pass_versions.h"
#include "schema.h"

#include <QSqlQuery>
#include <QVariant>

namespace kestivo::archive {
namespace {

// Records go to a server with one statement per this many rows.
constexpr std::size_t kRowsPerInsert = 100;

QVariant TimeValue(const QDateTime& time) {
    return time.isValid() ? QVariant(UtcText(time)) : QVariant(QMetaType(QMetaType::QString));
}

// An empty text as a text: a null QString would be bound as SQL NULL.
QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

void BindPassColumns(QSqlQuery& q, const PassSnapshot& pass, const DecodedPass& decoded,
                     const QString& now) {
    q.bindValue(
        QStringLiteral(":received"),
        UtcText(pass.receivedUtc.isValid() ? pass.receivedUtc : QDateTime::currentDateTimeUtc()));
    q.bindValue(QStringLiteral(":satellite"), NotNull(decoded.satellite));
    q.bindValue(QStringLiteral(":source"), SourceName(pass.source));
    q.bindValue(QStringLiteral(":text"), NotNull(pass.text));
    static const std::array<QString, kTagCount> kCountNames{
        QStringLiteral(":m2"), QStringLiteral(":s1"), QStringLiteral(":m4"), QStringLiteral(":s2"),
        QStringLiteral(":m6")};
    for (std::size_t t = 0; t < kTagCount; ++t)
        q.bindValue(kCountNames[t], decoded.counts[t]);
    q.bindValue(QStringLiteral(":updated"), now);
    q.bindValue(QStringLiteral(":audio"), pass.audioPath.isEmpty()
                                              ? QVariant(QMetaType(QMetaType::QString))
                                              : QVariant(pass.audioPath));
}

// Updates row `id`; false when the statement failed, `found` false when the
// row is gone.
bool UpdatePass(ArchiveConnection& c, const PassSnapshot& pass, const DecodedPass& decoded,
                const QString& now, qint64 id, bool& found) {
    const auto q = c.Statement(QStringLiteral(
        "UPDATE passes SET received_utc = :received, satellite = :satellite, source = :source, "
        "text = :text, m2_count = :m2, s1_count = :s1, m4_count = :m4, s2_count = :s2, "
        "m6_count = :m6, updated_utc = :updated, audio_path = COALESCE(:audio, audio_path) "
        "WHERE id = :id"));
    if (!q)
        return false;
    BindPassColumns(*q, pass, decoded, now);
    q->bindValue(QStringLiteral(":id"), id);
    if (!c.Exec(*q))
        return false;
    found = q->numRowsAffected() > 0;
    return true;
}

qint64 InsertPass(ArchiveConnection& c, const PassSnapshot& pass, const DecodedPass& decoded,
                  const QString& station, const QString& now) {
    const auto q = c.Statement(QStringLiteral(
        "INSERT INTO passes (received_utc, station, satellite, source, text, m2_count, "
        "s1_count, m4_count, s2_count, m6_count, updated_utc, audio_path) VALUES (:received, "
        ":station, :satellite, :source, :text, :m2, :s1, :m4, :s2, :m6, :updated, :audio) "
        "RETURNING id"));
    if (!q)
        return 0;
    BindPassColumns(*q, pass, decoded, now);
    q->bindValue(QStringLiteral(":station"), NotNull(station));
    if (!c.Exec(*q))
        return 0;
    if (!q->next()) {
        c.Fail(QStringLiteral("the new pass got no id"));
        return 0;
    }
    const qint64 id = q->value(0).toLongLong();
    q->finish(); // SQLite cannot commit while a statement still has rows
    return id;
}

// The pass's records and their summary.
bool DeleteRecords(ArchiveConnection& c, qint64 id) {
    for (const QString& sql : {QStringLiteral("DELETE FROM pass_summaries WHERE pass_id = ?"),
                               QStringLiteral("DELETE FROM records WHERE pass_id = ?")}) {
        const auto q = c.Statement(sql);
        if (!q)
            return false;
        q->bindValue(0, id);
        if (!c.Exec(*q))
            return false;
    }
    return true;
}

bool InsertRecords(ArchiveConnection& c, qint64 id, const std::vector<StoredRecord>& records) {
    // SQLite runs in this process, so a statement per record costs little;
    // a server takes many rows per statement to save round trips. (Qt's
    // SQLite driver looks up every parameter by name, which makes very long
    // statements slow there.)
    const std::size_t perStatement = c.engine() == Engine::Sqlite ? 1 : kRowsPerInsert;
    for (std::size_t first = 0; first < records.size(); first += perStatement) {
        const std::size_t count = std::min(perStatement, records.size() - first);
        QString sql = QStringLiteral("INSERT INTO records (pass_id, tag, record, field0, field1, "
                                     "field2, field3, received_utc) VALUES ");
        for (std::size_t i = 0; i < count; ++i)
            sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)")
                          : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?)");
        const auto q = c.Statement(sql);
        if (!q)
            return false;
        int column = 0;
        for (std::size_t i = first; i < first + count; ++i) {
            const StoredRecord& r = records[i];
            q->bindValue(column++, id);
            q->bindValue(column++, QString::fromLatin1(TagName(r.tag)));
            q->bindValue(column++, r.record);
            for (double value : r.field)
                q->bindValue(column++, value);
            q->bindValue(column++, TimeValue(r.receivedUtc));
        }
        if (!c.Exec(*q))
            return false;
    }
    return true;
}

// The text of row `id` (locked against other writers until the commit);
// false when the statement failed, `found` false when the row is gone.
bool ReadRowText(ArchiveConnection& c, qint64 id, QString& text, bool& found) {
    // SQLite's write transaction already holds the only write lock.
    const auto q =
        c.Statement(c.engine() == Engine::PostgreSql
                        ? QStringLiteral("SELECT text FROM passes WHERE id = ? FOR UPDATE")
                        : QStringLiteral("SELECT text FROM passes WHERE id = ?"));
    if (!q)
        return false;
    q->bindValue(0, id);
    if (!c.Exec(*q))
        return false;
    found = q->next();
    if (found)
        text = q->value(0).toString();
    q->finish();
    return true;
}

// An archived pass of the same source, time and text, or 0.
bool FindSamePass(ArchiveConnection& c, const PassSnapshot& pass, qint64& id) {
    const auto q = c.Statement(
        QStringLiteral("SELECT id FROM passes WHERE received_utc = ? AND source = ? AND text = ? "
                       "ORDER BY id LIMIT 1"));
    if (!q)
        return false;
    q->bindValue(0, UtcText(pass.receivedUtc));
    q->bindValue(1, SourceName(pass.source));
    q->bindValue(2, NotNull(*pass.reopens));
    if (!c.Exec(*q))
        return false;
    id = q->next() ? q->value(0).toLongLong() : 0;
    q->finish();
    return true;
}

bool KeepEarlierTexts(ArchiveConnection& c, qint64 id, const PassSnapshot& pass,
                      const QString& station, const QString& now) {
    for (const EarlierText& earlier : pass.earlierTexts)
        if (earlier.text != pass.text && !earlier.text.isEmpty() &&
            KeepVersion(c, id, earlier.text, earlier.reason, station, now) == 0)
            return false;
    return true;
}

// Another station changed row `id`: it keeps its text, and this pass's text
// is kept as a version of it (the same version at every later write).
WriteOutcome KeepBeside(ArchiveConnection& c, const PassSnapshot& pass, const QString& station,
                        const QString& now, const StoredRow& row) {
    bool found = false;
    if (row.conflictVersion != 0 &&
        !ReplaceVersion(c, row.id, row.conflictVersion, pass.text, now, found))
        return {};
    if (found)
        return c.Commit() ? WriteOutcome{row.id, row.conflictVersion} : WriteOutcome{};
    if (!KeepEarlierTexts(c, row.id, pass, station, now))
        return {};
    const qint64 version =
        KeepVersion(c, row.id, NotNull(pass.text), VersionReason::Conflict, station, now);
    if (version == 0 || !c.Commit())
        return {};
    return {row.id, version};
}

WriteOutcome WriteInTransaction(ArchiveConnection& c, const PassSnapshot& pass,
                                const DecodedPass& decoded, const QString& station,
                                const StoredRow& row) {
    const QString now = UtcText(QDateTime::currentDateTimeUtc());
    qint64 id = row.id;
    bool found = false;
    if (id != 0) {
        QString stored;
        if (!ReadRowText(c, id, stored, found))
            return {};
        if (found && (row.conflictVersion != 0 || (row.seenText && *row.seenText != stored)) &&
            stored != pass.text)
            return KeepBeside(c, pass, station, now, row);
    }
    if (!found && pass.reopens) {
        if (!FindSamePass(c, pass, id))
            return {};
        found = id != 0;
        if (found && pass.text == *pass.reopens && pass.earlierTexts.isEmpty())
            return c.Commit() ? WriteOutcome{id} : WriteOutcome{}; // reopened as it is
    }
    if (found && !UpdatePass(c, pass, decoded, now, id, found))
        return {};
    if (found) {
        if (!DeleteRecords(c, id))
            return {};
    } else {
        id = InsertPass(c, pass, decoded, station, now);
        if (id == 0)
            return {};
    }
    if (!KeepEarlierTexts(c, id, pass, station, now) || !InsertRecords(c, id, decoded.records) ||
        !SummarisePasses(c, id) || !c.Commit())
        return {};
    return {id};
}

} // namespace

WriteOutcome WritePass(ArchiveConnection& c, const PassSnapshot& pass, const QString& station,
                       const StoredRow& row) {
    const DecodedPass decoded = DecodePass(pass.text, pass.lineArrivals);
    if (!c.Open() || !c.Begin())
        return {};
    // The connection keeps its statements: PostgreSQL cannot drop a
    // prepared statement inside a failed transaction, and this way none is
    // dropped before the rollback.
    const WriteOutcome written = WriteInTransaction(c, pass, decoded, station, row);
    if (written.id == 0)
        c.Rollback();
    return written;
}

bool RemovePasses(ArchiveConnection& c, const QList<qint64>& ids) {
    if (!c.Open() || !c.Begin())
        return false;
    const auto passes = c.Statement(QStringLiteral("DELETE FROM passes WHERE id = ?"));
    bool ok = passes != nullptr;
    for (qint64 id : ids) {
        if (!ok)
            break;
        passes->bindValue(0, id);
        ok = DeleteRecords(c, id) && c.Exec(*passes);
    }
    if (ok && c.Commit())
        return true;
    c.Rollback();
    return false;
}

} // namespace kestivo::archive
