/*
 * Writes the archived records of the given pass ids to a device as CSV: a header line first, then
 * the records read in chunks of up to 500 passes, each chunk one prepared statement with that many
 * placeholders and one checked write of its rows. CsvField quotes text fields, and SaveAtomically
 * hands a writing function to files::WriteFileAtomically.
 */
#include "kestivo/archive/csv_export.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/pass_snapshot.h"
#include "kestivo/atomic_file.h"
#include "kestivo/number_text.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QVariant>

namespace kestivo::archive {
namespace {

// Passes whose records are read with one statement.
constexpr qsizetype kPassesPerQuery = 500;

// A short write counts as a failure; the device's own error text is handed back to the caller.
bool WriteChecked(QIODevice& out, const QByteArray& bytes, QString& error) {
    if (out.write(bytes) == bytes.size())
        return true;
    error = out.errorString();
    return false;
}

} // namespace

QByteArray CsvField(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // Only text holding a comma, a double quote, CR or LF is quoted, with inner quotes doubled:
    // a"b becomes "a""b".
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    utf8.replace('"', "\"\"");
    return '"' + utf8 + '"';
}

bool WriteRecordsCsv(ArchiveConnection& c, const QList<qint64>& ids, QIODevice& out,
                     QString& error) {
    // The header goes out before the archive is opened, so a failed open leaves the header already
    // written.
    if (!WriteChecked(out, "pass_id,received_utc,tag,record,field0,field1,field2,field3\n", error))
        return false;
    if (!c.Open()) {
        error = c.Error();
        return false;
    }
    // For 1200 ids the chunks hold 500, 500 and 200 ids, each with that many ? marks.
    for (qsizetype first = 0; first < ids.size(); first += kPassesPerQuery) {
        const QList<qint64> chunk = ids.mid(first, kPassesPerQuery);
        QStringList marks;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(c.Database());
        q.setForwardOnly(true);
        // A record's own time falls back to its pass's time; rows come by pass time and id, then
        // tags M2, S1, M4, S2, other tags last, then record number.
        const QString sql =
            QStringLiteral(
                "SELECT r.pass_id, coalesce(r.received_utc, p.received_utc), r.tag, r.record, "
                "r.field0, r.field1, r.field2, r.field3 FROM records r JOIN passes p ON p.id = "
                "r.pass_id WHERE r.pass_id IN (%1) ORDER BY p.received_utc, p.id, CASE r.tag WHEN "
                "'M2' THEN 0 WHEN 'S1' THEN 1 WHEN 'M4' THEN 2 WHEN 'S2' THEN 3 ELSE 4 END, "
                "r.record")
                .arg(marks.join(QLatin1Char(',')));
        if (!c.Prepare(q, sql)) {
            error = c.Error();
            return false;
        }
        // Positional indices 0 to n-1 match the ? marks in chunk order.
        for (qsizetype i = 0; i < chunk.size(); ++i)
            q.bindValue(static_cast<int>(i), chunk[i]);
        if (!c.Exec(q)) {
            error = c.Error();
            return false;
        }
        QByteArray rows;
        while (q.next()) {
            rows += QByteArray::number(q.value(0).toLongLong()) + ',' +
                    UtcText(FromTimeColumn(q.value(1))).toLatin1() + ',' +
                    q.value(2).toString().toLatin1() + ',' + QByteArray::number(q.value(3).toInt());
            for (int f = 4; f < 8; ++f)
                rows += ',' + QByteArray::fromStdString(RoundTripText(q.value(f).toDouble()));
            rows += '\n';
        }
        if (!WriteChecked(out, rows, error))
            return false;
    }
    return true;
}

bool SaveAtomically(const QString& path, const std::function<bool(QIODevice&, QString&)>& write,
                    QString& error) {
    return files::WriteFileAtomically(path, write, &error);
}

} // namespace kestivo::archive
