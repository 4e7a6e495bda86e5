// One channel across archived passes, for the "Kestivo History" window: per
// pass the mean, smallest and largest value of the channel in that pass's
// stored records, computed by the database.
#pragma once

#include "kestivo/channel_map.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;

namespace kestivo::archive {

class ArchiveConnection;

// The channels a history can show: those of the value panel, with its
// captions and units (from the channel map).
std::vector<const Channel*> HistoryChannels();

struct HistoryFilter {
    int channel = kDefaultChannel;
    QDateTime fromUtc; // passes received at or after this; invalid: no limit
    QDateTime toUtc;   // passes received at or before this; invalid: no limit
    // Only passes of this satellite label ("" for passes that name none).
    std::optional<QString> satellite;

    // The last `days` days up to `now`.
    static HistoryFilter LastDays(int channel, int days, const QDateTime& now);
};

struct HistoryPoint {
    QDateTime receivedUtc;
    qint64 passId = 0;
    QString satellite;
    int n = 0; // stored records of the channel's table in that pass
    double mean = 0;
    double min = 0;
    double max = 0;
};

// The points of the filter's channel, oldest first; passes without a record
// of the channel's table have none. False with the connection's Error() on
// failure (an unknown channel among them).
bool QueryHistory(ArchiveConnection& connection, const HistoryFilter& filter,
                  std::vector<HistoryPoint>& points);

// Writes `received_utc,pass_id,satellite,n,mean,min,max` and one row per
// point, numbers in the shortest form that reads back exactly. False when a
// write failed.
bool WriteHistoryCsv(const std::vector<HistoryPoint>& points, QIODevice& out);

} // namespace kestivo::archive
