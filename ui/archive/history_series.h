// The History chart's series: the points of each satellite apart, so that
// "All satellites" draws one line and band per satellite rather than one
// line that jumps between them, each in a colour of its own.
#pragma once

#include "kestivo/archive/history.h"

#include <QColor>
#include <QList>
#include <QPointF>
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

// What a series draws: its mean line and its band's edges, x in UTC
// milliseconds since the epoch.
struct DrawnSeries {
    QList<QPointF> mean;
    QList<QPointF> upper;
    QList<QPointF> lower;
};

// The points `indices` of `points` as drawn. Up to 2 * maxRuns points are
// drawn as they are; more are cut by time into maxRuns runs of equal length,
// and each run draws its lowest and its highest mean (in their order) and
// its band's extremes at its first and last pass: at the chart's resolution
// the same picture, for a fraction of the drawing.
DrawnSeries DrawSeries(const std::vector<archive::HistoryPoint>& points,
                       const std::vector<std::size_t>& indices, int maxRuns);

// What the History chart shows of a list of points, made ready on the
// reader thread so that the window only hands it to the chart: the series of
// each satellite, drawn at the chart's resolution, and the extent of all
// points (invalid when there are none).
struct HistoryChart {
    struct Series {
        QString satellite;
        std::vector<std::size_t> points; // indices into the points, oldest first
        DrawnSeries drawn;
    };
    std::vector<Series> series;
    bool empty = true;
    qint64 fromMs = 0; // the first and last pass time, UTC milliseconds
    qint64 toMs = 0;
    double low = 0; // the smallest and largest value of any pass
    double high = 0;
};

// The chart of `points` for a plot `columns` pixels wide: each satellite's
// points cut into runs two pixel columns wide (see DrawSeries), so that no
// line has more points than the plot has columns, which is all the pixels
// can show.
HistoryChart ChartOf(const std::vector<archive::HistoryPoint>& points, int columns);

} // namespace kestivo::ui
