#include "kestivo/archive/pass_store.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/decoded_pass.h"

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

bool DeleteRecords(ArchiveConnection& c, qint64 id) {
    const auto q = c.Statement(QStringLiteral("DELETE FROM records WHERE pass_id = ?"));
    if (!q)
        return false;
    q->bindValue(0, id);
    return c.Exec(*q);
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

qint64 WriteInTransaction(ArchiveConnection& c, const PassSnapshot& pass,
                          const DecodedPass& decoded, const QString& station, qint64 id) {
    const QString now = UtcText(QDateTime::currentDateTimeUtc());
    bool found = false;
    if (id != 0 && !UpdatePass(c, pass, decoded, now, id, found))
        return 0;
    if (found) {
        if (!DeleteRecords(c, id))
            return 0;
    } else {
        id = InsertPass(c, pass, decoded, station, now);
        if (id == 0)
            return 0;
    }
    if (!InsertRecords(c, id, decoded.records) || !c.Commit())
        return 0;
    return id;
}

} // namespace

qint64 WritePass(ArchiveConnection& c, const PassSnapshot& pass, const QString& station,
                 qint64 id) {
    const DecodedPass decoded = DecodePass(pass.text, pass.lineArrivals);
    if (!c.Open() || !c.Begin())
        return 0;
    // The connection keeps its statements: PostgreSQL cannot drop a
    // prepared statement inside a failed transaction, and this way none is
    // dropped before the rollback.
    const qint64 written = WriteInTransaction(c, pass, decoded, station, id);
    if (written == 0)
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
