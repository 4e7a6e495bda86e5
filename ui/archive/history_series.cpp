#include "archive/history_series.h"

#include <algorithm>
#include <map>

namespace kestivo::ui {
namespace {

// The order of a satellite's group: RU2VEZ, DA2ROV, others, none.
int Rank(const QString& satellite) {
    if (satellite.startsWith(QLatin1String("RU2VEZ")))
        return 0;
    if (satellite.startsWith(QLatin1String("DA2ROV")))
        return 1;
    return satellite.isEmpty() ? 3 : 2;
}

} // namespace

std::vector<SatelliteSeries> SeriesBySatellite(const std::vector<archive::HistoryPoint>& points) {
    std::map<QString, std::size_t> groupOf;
    std::vector<SatelliteSeries> groups;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QString& satellite = points[i].satellite;
        auto [it, fresh] = groupOf.try_emplace(satellite, groups.size());
        if (fresh)
            groups.push_back({satellite, {}});
        groups[it->second].points.push_back(i);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const SatelliteSeries& a, const SatelliteSeries& b) {
                         const int ra = Rank(a.satellite);
                         const int rb = Rank(b.satellite);
                         return ra != rb ? ra < rb : a.satellite < b.satellite;
                     });
    return groups;
}

QColor SatelliteColour(const QString& satellite) {
    switch (Rank(satellite)) {
    case 0:
        return QColor(0x1f, 0x5f, 0xbf); // blue
    case 1:
        return QColor(0xd9, 0x5f, 0x02); // orange
    case 2:
        return QColor(0x2a, 0x9d, 0x3f); // green
    default:
        return QColor(0x70, 0x70, 0x70); // grey
    }
}

QString SatelliteSeriesName(const QString& satellite) {
    return satellite.isEmpty() ? QStringLiteral("(none named)") : satellite;
}

} // namespace kestivo::ui
