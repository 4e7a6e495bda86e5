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
    // The columns come from the channel map, never from outside text. Each
    // pass's records are summed up by the writer (pass_summaries), so a
    // pass is one row here however many records it holds; the passes are
    // read in time order from their index, each one's summary of the
    // channel's table found by its key.
    const QString field = QString::number(channel->field);
    QStringList conditions{QStringLiteral("s.tag = :tag")};
    if (filter.fromUtc.isValid())
        conditions << QStringLiteral("p.received_utc >= :from");
    if (filter.toUtc.isValid())
        conditions << QStringLiteral("p.received_utc <= :to");
    // An empty label is written out: a null text would be bound as NULL.
    if (filter.satellite && filter.satellite->isEmpty())
        conditions << QStringLiteral("p.satellite = ''");
    else if (filter.satellite)
        conditions << QStringLiteral("p.satellite = :satellite");
    const QString sql =
        QStringLiteral("SELECT p.received_utc, p.id, p.satellite, s.n, s.mean%1, s.low%1, "
                       "s.high%1 FROM passes p JOIN pass_summaries s ON s.pass_id = p.id "
                       "WHERE %2 ORDER BY p.received_utc, p.id")
            .arg(field, conditions.join(QStringLiteral(" AND ")));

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
