/*
 * Splits a list of history points into one series per satellite label and reduces each series to a
 * few points per time run, so the chart draws no more than its pixels can show. SeriesBySatellite
 * groups point indices in first-seen order, then sorts the groups by Rank and by text. ChartOf
 * runs DrawSeries on each group, with a run count taken from the plot width, and records the time
 * and value extent of all points. Rank also chooses SatelliteColour, so a group's place and its
 * colour always agree.
 */
#include "history_series.h"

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
    // An empty label ranks after any named one; labels starting with neither prefix share rank 2
    // and are then ordered by text in the sort.
    return satellite.isEmpty() ? 3 : 2;
}

} // namespace

std::vector<SatelliteSeries> SeriesBySatellite(const std::vector<archive::HistoryPoint>& points) {
    // groupOf maps a label to its position in `groups`; try_emplace inserts only on first sight,
    // so each label gets exactly one group and its indices arrive in the points' order.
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
                         // Rank decides first; within one rank labels compare as QStrings, so two
                         // other labels such as "AB1" and "CX9" come in that order.
                         return ra != rb ? ra < rb : a.satellite < b.satellite;
                     });
    return groups;
}

QColor SatelliteColour(const QString& satellite) {
    // The colour follows Rank alone, so every label of rank 2 shares the green.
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

DrawnSeries DrawSeries(const std::vector<archive::HistoryPoint>& points,
                       const std::vector<std::size_t>& indices, int maxRuns) {
    DrawnSeries drawn;
    auto x = [&](std::size_t i) {
        return static_cast<qreal>(points[i].receivedUtc.toMSecsSinceEpoch());
    };
    // A run draws at most two points, so `most` is the largest count drawn unchanged; a maxRuns
    // below 1 counts as 1 here.
    const std::size_t most = 2 * static_cast<std::size_t>(std::max(maxRuns, 1));
    // Each list takes its room once, not point by point.
    for (QList<QPointF>* line : {&drawn.mean, &drawn.upper, &drawn.lower})
        line->reserve(static_cast<qsizetype>(std::min(indices.size(), most)));
    // With few enough points every pass keeps its own mean, max and min and nothing is reduced.
    if (indices.size() <= most) {
        for (const std::size_t i : indices) {
            drawn.mean.append({x(i), points[i].mean});
            drawn.upper.append({x(i), points[i].max});
            drawn.lower.append({x(i), points[i].min});
        }
        return drawn;
    }
    const qreal first = x(indices.front());
    // Each run covers an equal share of the time from the first to the last pass; e.g. 10 runs
    // over 1,000,000 ms gives 100,000 ms per run.
    const qreal length = (x(indices.back()) - first) / maxRuns;
    std::size_t at = 0;
    while (at < indices.size()) {
        // The run of `at`: the points up to the end of its time slot.
        const auto slot =
            std::min(static_cast<int>((x(indices[at]) - first) / length), maxRuns - 1);
        // The slot is clamped because the last pass lies exactly maxRuns lengths from the first
        // and would otherwise land one slot past the end; e.g. an offset of 250 ms with a length
        // of 100 gives slot 2 and end 300.
        const qreal end = first + length * (slot + 1);
        std::size_t last = at;
        std::size_t low = at;
        std::size_t high = at;
        double top = points[indices[at]].max;
        double bottom = points[indices[at]].min;
        // The last slot takes every remaining pass, so rounding at its end drops none; any other
        // slot stops at the first pass at or after `end`.
        while (last + 1 < indices.size() && (slot == maxRuns - 1 || x(indices[last + 1]) < end)) {
            ++last;
            const archive::HistoryPoint& p = points[indices[last]];
            // Strict comparisons keep the earliest pass on ties, while top and bottom take the
            // band's extremes over every pass in the run.
            if (p.mean < points[indices[low]].mean)
                low = last;
            if (p.mean > points[indices[high]].mean)
                high = last;
            top = std::max(top, p.max);
            bottom = std::min(bottom, p.min);
        }
        // The two means are appended in their passes' time order so the line never steps back in
        // time; when one pass holds both extremes it is drawn once.
        for (const std::size_t k : {std::min(low, high), std::max(low, high)}) {
            drawn.mean.append({x(indices[k]), points[indices[k]].mean});
            if (low == high)
                break;
        }
        // The band is a flat step at the run's extremes from its first to its last pass; a run of
        // one pass adds one point.
        for (const std::size_t k : {at, last}) {
            drawn.upper.append({x(indices[k]), top});
            drawn.lower.append({x(indices[k]), bottom});
            if (at == last)
                break;
        }
        // The next run starts at the first pass after this one, and its slot is worked out again
        // from that pass's time, so empty slots are skipped.
        at = last + 1;
    }
    return drawn;
}

HistoryChart ChartOf(const std::vector<archive::HistoryPoint>& points, int columns) {
    HistoryChart chart;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const archive::HistoryPoint& p = points[i];
        const qint64 t = p.receivedUtc.toMSecsSinceEpoch();
        // The first point seeds each extreme and later ones widen it; with no points all four keep
        // their defaults of 0.
        chart.fromMs = i == 0 ? t : std::min(chart.fromMs, t);
        chart.toMs = i == 0 ? t : std::max(chart.toMs, t);
        chart.low = i == 0 ? p.min : std::min(chart.low, p.min);
        chart.high = i == 0 ? p.max : std::max(chart.high, p.max);
    }
    chart.empty = points.empty();
    // Runs two pixel columns wide, each drawn as up to two points: a line
    // has no more points than the plot has columns.
    const int runs = std::max(columns / 2, 1);
    for (SatelliteSeries& group : SeriesBySatellite(points)) {
        DrawnSeries drawn = DrawSeries(points, group.points, runs);
        // The group's indices move into the chart so that a drawn series can later be traced back
        // to its passes.
        chart.series.push_back({group.satellite, std::move(group.points), std::move(drawn)});
    }
    return chart;
}

} // namespace kestivo::ui
