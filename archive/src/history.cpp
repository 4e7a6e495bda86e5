#include "kestivo/archive/history.h"

#include "kestivo/archive/archive_connection.h"
#include "kestivo/archive/csv_export.h"
#include "kestivo/archive/pass_snapshot.h"
#include "kestivo/number_text.h"

#include <QIODevice>
#include <QSqlQuery>
#include <QVariant>

namespace kestivo::archive {

std::vector<const Channel*> HistoryChannels() {
    std::vector<const Channel*> channels;
    for (const Channel& channel : ChannelMap)
        if (channel.form != ValueForm::None)
            channels.push_back(&channel);
    return channels;
}

HistoryFilter HistoryFilter::LastDays(int channel, int days, const QDateTime& now) {
    HistoryFilter filter;
    filter.channel = channel;
    filter.fromUtc = now.toUTC().addDays(-days);
    filter.toUtc = now.toUTC();
    return filter;
}

bool QueryHistory(ArchiveConnection& c, const HistoryFilter& filter,
                  std::vector<HistoryPoint>& points) {
    points.clear();
    const Channel* channel = FindChannel(filter.channel);
    if (channel == nullptr)
        return c.Fail(QStringLiteral("there is no channel %1").arg(filter.channel));
    if (!c.Open())
        return false;
    // The field column comes from the channel map, never from outside text.
    // The channel's records are summed up per pass straight from the index
    // that holds them side by side, and only then joined to their passes;
    // a filter on the passes picks which passes are summed up.
    const QString field = QStringLiteral("field%1").arg(channel->field);
    QStringList conditions;
    if (filter.fromUtc.isValid())
        conditions << QStringLiteral("received_utc >= :from");
    if (filter.toUtc.isValid())
        conditions << QStringLiteral("received_utc <= :to");
    // An empty label is written out: a null text would be bound as NULL.
    if (filter.satellite && filter.satellite->isEmpty())
        conditions << QStringLiteral("satellite = ''");
    else if (filter.satellite)
        conditions << QStringLiteral("satellite = :satellite");
    const QString chosen = conditions.isEmpty()
                               ? QString()
                               : QStringLiteral(" AND pass_id IN (SELECT id FROM passes WHERE %1)")
                                     .arg(conditions.join(QStringLiteral(" AND ")));
    const QString sql =
        QStringLiteral("SELECT p.received_utc, p.id, p.satellite, s.n, s.mean, s.low, s.high "
                       "FROM (SELECT pass_id, count(*) AS n, avg(%1) AS mean, min(%1) AS low, "
                       "max(%1) AS high FROM records WHERE tag = :tag%2 GROUP BY pass_id) s "
                       "JOIN passes p ON p.id = s.pass_id ORDER BY p.received_utc, p.id")
            .arg(field, chosen);

    QSqlQuery q(c.Database());
    q.setForwardOnly(true);
    if (!c.Prepare(q, sql))
        return false;
    q.bindValue(QStringLiteral(":tag"), QString::fromLatin1(TagName(channel->table)));
    if (filter.fromUtc.isValid())
        q.bindValue(QStringLiteral(":from"), UtcText(filter.fromUtc));
    if (filter.toUtc.isValid())
        q.bindValue(QStringLiteral(":to"), UtcText(filter.toUtc));
    if (filter.satellite && !filter.satellite->isEmpty())
        q.bindValue(QStringLiteral(":satellite"), *filter.satellite);
    if (!c.Exec(q))
        return false;
    // The few satellite labels are shared between the points rather than
    // kept once per pass.
    QString satellite;
    while (q.next()) {
        HistoryPoint point;
        point.receivedUtc = FromTimeColumn(q.value(0));
        point.passId = q.value(1).toLongLong();
        if (const QString label = q.value(2).toString(); label != satellite)
            satellite = label;
        point.satellite = satellite;
        point.n = q.value(3).toInt();
        point.mean = q.value(4).toDouble();
        point.min = q.value(5).toDouble();
        point.max = q.value(6).toDouble();
        points.push_back(std::move(point));
    }
    return true;
}

bool WriteHistoryCsv(const std::vector<HistoryPoint>& points, QIODevice& out) {
    QByteArray text = "received_utc,pass_id,satellite,n,mean,min,max\n";
    for (const HistoryPoint& p : points) {
        text += UtcText(p.receivedUtc).toLatin1() + ',' + QByteArray::number(p.passId) + ',' +
                CsvField(p.satellite) + ',' + QByteArray::number(p.n) + ',' +
                QByteArray::fromStdString(RoundTripText(p.mean)) + ',' +
                QByteArray::fromStdString(RoundTripText(p.min)) + ',' +
                QByteArray::fromStdString(RoundTripText(p.max)) + '\n';
    }
    return out.write(text) == text.size();
}

} // namespace kestivo::archive
