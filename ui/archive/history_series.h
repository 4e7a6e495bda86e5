// The History chart's series: the points of each satellite apart, so that
// "All satellites" draws one line and band per satellite rather than one
// line that jumps between them, each in a colour of its own.
#pragma once

#include "kestivo/archive/history.h"

#include <QColor>
#include <QString>

#include <vector>

namespace kestivo::ui {

struct SatelliteSeries {
    QString satellite;               // the pass's satellite label ("" when none)
    std::vector<std::size_t> points; // indices into the points, oldest first
};

// The points grouped by satellite: the mother RU2VEZ first, then the
// daughter DA2ROV, then any other label in text order, passes that name no
// satellite last. Groups keep the points' order.
std::vector<SatelliteSeries> SeriesBySatellite(const std::vector<archive::HistoryPoint>& points);

// The colour of a satellite's line and band: fixed for the two satellites,
// so a satellite looks the same whatever the filter.
QColor SatelliteColour(const QString& satellite);

// The name of a satellite's series in the legend.
QString SatelliteSeriesName(const QString& satellite);

} // namespace kestivo::ui
