/*
 * Reads one archived pass by id and lists the satellites named in the archive, each through an
 * ArchiveConnection that is opened first. LoadPass reads the pass row, turns its stored source
 * name back into a PassSource, then reads the arrival times of the pass's records and maps them
 * back to text lines through RecordLines. Any failing step ends the call with nullopt or false.
 */
#include "kestivo/archive/pass_queries.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/decoded_pass.h"

#include <QSqlQuery>
#include <QVariant>

#include <map>

namespace kestivo::archive {

std::optional<ArchivedPass> LoadPass(ArchiveConnection& c, qint64 id) {
    if (!c.Open())
        return std::nullopt;
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!c.Prepare(q, QStringLiteral("SELECT received_utc, station, satellite, source, text FROM "
                                     "passes WHERE id = ?")))
        return std::nullopt;
    q.bindValue(0, id);
    if (!c.Exec(q))
        return std::nullopt;
    // A missing row is not a failed statement, so the message is recorded here with Fail.
    if (!q.next()) {
        c.Fail(QStringLiteral("pass %1 is not in the archive").arg(id));
        return std::nullopt;
    }
    ArchivedPass pass;
    pass.id = id;
    pass.receivedUtc = FromTimeColumn(q.value(0));
    pass.station = q.value(1).toString();
    pass.satellite = q.value(2).toString();
    // A pass of a kind this program does not know (a later Kestivo wrote
    // it) is not continued as if it were typed: that is said.
    const QString source = q.value(3).toString();
    const std::optional<PassSource> kind = SourceFromName(source);
    if (!kind) {
        c.Fail(QStringLiteral("pass %1 has source \"%2\", which this Kestivo does not know")
                   .arg(id)
                   .arg(source));
        return std::nullopt;
    }
    pass.source = *kind;
    pass.text = q.value(4).toString();

    QSqlQuery times(c.Database());
    times.setForwardOnly(true);
    // Records without a time are skipped, so their lines get no arrival.
    if (!c.Prepare(times, QStringLiteral("SELECT tag, record, received_utc FROM records WHERE "
                                         "pass_id = ? AND received_utc IS NOT NULL")))
        return std::nullopt;
    times.bindValue(0, id);
    if (!c.Exec(times))
        return std::nullopt;
    // Keyed by tag name and record number; if a key appeared twice, the row read last would win.
    std::map<std::pair<QString, int>, QDateTime> byRecord;
    while (times.next())
        byRecord[{times.value(0).toString(), times.value(1).toInt()}] =
            FromTimeColumn(times.value(2));
    // With no times, lineArrivals stays empty.
    if (byRecord.empty())
        return pass;
    // Back from records to the lines that filled them.
    for (const RecordLine& line : RecordLines(pass.text)) {
        const auto found = byRecord.find({QString::fromLatin1(TagName(line.tag)), line.record});
        if (found == byRecord.end())
            continue;
        if (pass.lineArrivals.size() <= line.line)
            pass.lineArrivals.resize(line.line + 1);
        pass.lineArrivals[line.line] = found->second;
    }
    return pass;
}

bool Satellites(ArchiveConnection& c, QStringList& satellites) {
    // Cleared first, so a failure leaves the list empty.
    satellites.clear();
    if (!c.Open())
        return false;
    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!c.Prepare(q, QStringLiteral("SELECT DISTINCT satellite FROM passes ORDER BY satellite")) ||
        !c.Exec(q))
        return false;
    while (q.next())
        satellites << q.value(0).toString();
    return true;
}

} // namespace kestivo::archive
