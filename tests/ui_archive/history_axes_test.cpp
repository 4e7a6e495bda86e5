// The History chart's axes, legend names and the small helpers of the
// archive windows, as pure functions: tick choice and labels, value axis
// limits, channel names, counts, window placement.
#include "count_text.h"
#include "history_axes.h"
#include "history_series.h"
#include "window_placement.h"

#include "kestivo/channel_map.h"

#include <QDateTime>
#include <QPointF>
#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

using namespace kestivo::ui;

namespace {

// Parses the zone-less ISO text and rebuilds the same date and time in UTC, so the result does not
// depend on the machine's time zone; "2026-12-11T00:08:00" gives 00:08 UTC that day in
// milliseconds since the epoch.
qint64 Ms(const char* utc) {
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
    return QDateTime(t.date(), t.time(), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Collects the tick labels in axis order, so a whole axis compares against one expected list and
// prints readably when it differs.
QStringList Labels(const TimeTicks& ticks) {
    QStringList labels;
    for (const TimeTick& tick : ticks.ticks)
        labels << tick.label;
    return labels;
}

} // namespace

class HistoryAxesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the data range as UTC text, the largest number of ticks allowed, and every
    // label expected, in order.
    void timeTicksForTheRange_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<QStringList>("labels");
        // A day's passes from 00:08 on: times, with their date.
        QTest::newRow("a day") << "2026-12-11T00:08:00"
                               << "2026-12-11T23:10:00" << 8
                               << QStringList{"12-11 00:00", "12-11 03:00", "12-11 06:00",
                                              "12-11 09:00", "12-11 12:00", "12-11 15:00",
                                              "12-11 18:00", "12-11 21:00"};
        // Quarter hours: from 21:15 to 22:45 that is seven labels, under the cap of eight.
        QTest::newRow("two hours")
            << "2026-12-11T21:04:05"
            << "2026-12-11T22:50:00" << 8
            << QStringList{"12-11 21:15", "12-11 21:30", "12-11 21:45", "12-11 22:00",
                           "12-11 22:15", "12-11 22:30", "12-11 22:45"};
        // A month: Mondays, dates only.
        QTest::newRow("a month") << "2026-11-10T05:00:00"
                                 << "2026-12-12T21:00:00" << 8
                                 << QStringList{"2026-11-16", "2026-11-23", "2026-11-30",
                                                "2026-12-07"};
        // With nine allowed, a tick each day: the last, 2026-12-13, lies past the data's end at
        // 21:00 on the 12th, so the axis is carried on to the next round day.
        QTest::newRow("a week") << "2026-12-05T10:00:00"
                                << "2026-12-12T21:00:00" << 9
                                << QStringList{"2026-12-06", "2026-12-07", "2026-12-08",
                                               "2026-12-09", "2026-12-10", "2026-12-11",
                                               "2026-12-12", "2026-12-13"};
        // Three-month steps labelled by year and month only.
        QTest::newRow("a year") << "2025-01-01T01:00:00"
                                << "2026-02-20T16:00:00" << 8
                                << QStringList{"2025-01", "2025-04", "2025-07", "2025-10",
                                               "2026-01"};
        // Five-year steps labelled by the year alone: six ticks from 2000 to 2025 over 1999 to
        // 2026.
        QTest::newRow("decades") << "1999-03-01T00:00:00"
                                 << "2026-12-12T00:00:00" << 8
                                 << QStringList{"2000", "2005", "2010", "2015", "2020", "2025"};
        // One pass: an hour around it.
        QTest::newRow("one instant") << "2026-12-11T00:08:00"
                                     << "2026-12-11T00:08:00" << 8
                                     << QStringList{"12-10 23:40", "12-10 23:50", "12-11 00:00",
                                                    "12-11 00:10", "12-11 00:20", "12-11 00:30"};
    }
    void timeTicksForTheRange() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, maxTicks);
        QFETCH(QStringList, labels);
        // qPrintable's pointer lives until the end of the full expression, which is long enough
        // for Ms to parse it.
        const TimeTicks ticks = ChooseTimeTicks(Ms(qPrintable(from)), Ms(qPrintable(to)), maxTicks);
        QCOMPARE(Labels(ticks), labels);
        // The axis spans the data, the ticks lie on it.
        QVERIFY(ticks.fromMs <= Ms(qPrintable(from)) && ticks.toMs >= Ms(qPrintable(to)));
        // front() and back() assume at least one tick, which every row's expected labels
        // guarantee.
        QVERIFY(ticks.fromMs <= ticks.ticks.front().utcMs);
        QVERIFY(ticks.toMs >= ticks.ticks.back().utcMs);
    }

    void timeTicksAreRoundUniqueAndFewEnoughForAnyRange() {
        // Ranges from a minute to 60 years, at several widths.
        const qint64 start = Ms("2026-12-11T00:08:17");
        // The span grows by 7/3 each round, with integer truncation: 60000, 140000, 326666 ms and
        // so on, up to just under 60 years of 366 days, so no span is a round multiple of the one
        // before.
        for (qint64 span = 60'000; span < 60LL * 366 * 86'400'000; span = span * 7 / 3) {
            for (int maxTicks : {2, 5, 8, 12}) {
                // The range starts a third of the span before a start at 00:08:17, so ticks cannot
                // simply fall on the given ends; landing on whole minutes proves they were
                // rounded.
                const TimeTicks ticks = ChooseTimeTicks(start - span / 3, start + span, maxTicks);
                const QString where =
                    QStringLiteral("span %1 ms, %2 ticks").arg(span).arg(maxTicks);
                QVERIFY2(!ticks.ticks.empty(), qPrintable(where));
                QVERIFY2(static_cast<int>(ticks.ticks.size()) <= maxTicks, qPrintable(where));
                const QStringList labels = Labels(ticks);
                // Equal labels would merge in the set, so equal sizes mean every label is
                // distinct, e.g. no two ticks in the same day both labelled by date alone.
                QVERIFY2(QSet<QString>(labels.begin(), labels.end()).size() == labels.size(),
                         qPrintable(where + ": " + labels.join(", ")));
                for (const TimeTick& tick : ticks.ticks) {
                    const QDateTime t =
                        QDateTime::fromMSecsSinceEpoch(tick.utcMs, QTimeZone::utc());
                    // Every tick sits on a whole minute: zero seconds and zero milliseconds.
                    QVERIFY2(t.time().second() == 0 && t.time().msec() == 0, qPrintable(where));
                }
            }
        }
    }

    // Each row gives the data's low and high, the channel's floor and ceiling, then the expected
    // axis minimum, maximum, step and decimals.
    void valueTicksAreRoundAndWithinWhatTheChannelHolds_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("floor");
        QTest::addColumn<double>("ceiling");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        // A ceiling so high it never limits the axis.
        const double any = 1e9;
        // Step 0.05 over 3.892 to 4.053 gives 3.85 to 4.1, and a step of 0.05 needs two decimals.
        QTest::newRow("battery volts") << 3.892 << 4.053 << 0.0 << 4.98 << 3.85 << 4.1 << 0.05 << 2;
        // A quantity that cannot be negative starts at 0, not below.
        QTest::newRow("from zero") << 0.0 << 4.0 << 0.0 << any << 0.0 << 4.0 << 1.0 << 0;
        // A single value at zero widens upwards only, since the floor of 0 stops it going below: 0
        // to 0.5 in tenths.
        QTest::newRow("one value at zero") << 0.0 << 0.0 << 0.0 << any << 0.0 << 0.5 << 0.1 << 1;
        // A single value away from the floor widens both ways: 4.0 gives 3.8 to 4.2 in tenths.
        QTest::newRow("one value") << 4.0 << 4.0 << 0.0 << any << 3.8 << 4.2 << 0.1 << 1;
        // Operation mode is 0 to 15.
        QTest::newRow("up to the ceiling") << 3.0 << 15.0 << 0.0 << 15.0 << 2.0 << 15.0 << 2.0 << 0;
        // 120 rounds down to 0 at a step of 1000, and the maximum is held to the ceiling of 4095,
        // not rounded up to 5000.
        QTest::newRow("counter") << 120.0 << 4095.0 << 0.0 << 4095.0 << 0.0 << 4095.0 << 1000.0
                                 << 0;
        // 1234.5 to 1890.1 rounds out to the hundreds: 1200 to 1900.
        QTest::newRow("milliamps")
            << 1234.5 << 1890.1 << 0.0 << any << 1200.0 << 1900.0 << 100.0 << 0;
    }
    void valueTicksAreRoundAndWithinWhatTheChannelHolds() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, floor);
        QFETCH(double, ceiling);
        // Eight is the largest number of ticks asked for in every row; QTEST compares each field
        // with the row's column of that name.
        const ValueTicks ticks = ChooseValueTicks(low, high, floor, ceiling, 8);
        QTEST(ticks.min, "min");
        QTEST(ticks.max, "max");
        QTEST(ticks.step, "step");
        QTEST(ticks.decimals, "decimals");
    }

    void everyChannelHoldsNoNegativeValue() {
        // Walks every channel in the map; those whose form is None are skipped.
        for (const kestivo::Channel& channel : kestivo::ChannelMap) {
            if (channel.form == kestivo::ValueForm::None)
                continue; // never shown
            const ValueLimits limits = ChannelLimits(channel);
            // The title is the failure message, so a failing channel is named.
            QVERIFY2(limits.low == 0 && limits.high > 0, qPrintable(HistoryChannelTitle(channel)));
        }
        // The largest current: raw 255 scaled.
        QCOMPARE(ChannelLimits(*kestivo::FindChannel(11)).high, 255 * 5 / 256.0 * 50 / 33 * 1000);
        // Channel 16's ceiling is 15 exactly.
        QCOMPARE(ChannelLimits(*kestivo::FindChannel(16)).high, 15.0);
    }

    void channelNamesTellTheTwoSatelliteTimesApart() {
        // Channels 0 and 1 would otherwise share a name, so each title carries the M2 field
        // number.
        QCOMPARE(HistoryChannelTitle(*kestivo::FindChannel(0)),
                 QString("Satellite Time, M2 field 0"));
        QCOMPARE(HistoryChannelTitle(*kestivo::FindChannel(1)),
                 QString("Satellite Time, M2 field 1"));
        // A unit, when the channel has one, follows in parentheses.
        QCOMPARE(HistoryChannelTitle(*kestivo::FindChannel(13)), QString("Li-Ion Bat Voltage (V)"));
        QCOMPARE(HistoryChannelTitle(*kestivo::FindChannel(3)), QString("RSSI"));
    }

    void valueTextsFollowThePanel() {
        // The panel's rounding and unit: 3.9765625 shows as "3.98 V"; channel 0 shows 2.5 plain,
        // with no unit.
        QCOMPARE(ChannelValueText(*kestivo::FindChannel(13), 3.9765625), QString("3.98 V"));
        QCOMPARE(ChannelValueText(*kestivo::FindChannel(0), 2.5), QString("2.5"));
    }

    void seriesGoBySatellite() {
        using kestivo::archive::HistoryPoint;
        // Only the satellite names matter for grouping, so the other fields keep their defaults.
        std::vector<HistoryPoint> points(5);
        const QString mother = QStringLiteral("RU2VEZ (VEVID-E MOTHER)");
        const QString daughter = QStringLiteral("DA2ROV (VEVID-E DAUGHTER)");
        points[0].satellite = daughter;
        points[1].satellite = QString();
        points[2].satellite = mother;
        points[3].satellite = daughter;
        points[4].satellite = mother;
        // Each series lists indices into the points, in ascending order, grouped by satellite.
        const std::vector<SatelliteSeries> series = SeriesBySatellite(points);
        QCOMPARE(series.size(), std::size_t{3});
        // The mother's series comes first even though a daughter point is first in the list.
        QCOMPARE(series[0].satellite, mother);
        QCOMPARE(series[0].points, (std::vector<std::size_t>{2, 4}));
        QCOMPARE(series[1].satellite, daughter);
        QCOMPARE(series[1].points, (std::vector<std::size_t>{0, 3}));
        // The point with no satellite forms a series of its own, placed last.
        QCOMPARE(series[2].points, std::vector<std::size_t>{1});
        QVERIFY(SatelliteColour(mother) != SatelliteColour(daughter));
        // A point with no satellite also gets a colour distinct from the daughter's.
        QVERIFY(SatelliteColour(QString()) != SatelliteColour(daughter));
        QVERIFY(SeriesBySatellite({}).empty());
    }

    void manyPointsAreDrawnAsRunsKeepingTheirExtremes() {
        using kestivo::archive::HistoryPoint;
        // A thousand hourly passes, far more than the 10 asked for, so the lines must be thinned.
        std::vector<HistoryPoint> points(1000);
        std::vector<std::size_t> all;
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].receivedUtc = start.addSecs(3600 * static_cast<qint64>(i));
            // 37 and 101 share no factor, so any 101 consecutive passes take every mean from 0 to
            // 100; pass 0 has mean 0.
            points[i].mean = static_cast<double>((i * 37) % 101);
            // The band reaches 1 to 7 below the mean and 1 to 5 above it, so the lowest ordinary
            // min is -7 and the highest max 105.
            points[i].min = points[i].mean - 1 - static_cast<double>(i % 7);
            points[i].max = points[i].mean + 1 + static_cast<double>(i % 5);
            all.push_back(i);
        }
        points[613].mean = 500; // a lone peak stays visible
        points[613].max = 501;
        // -50 lies far under the lowest ordinary min of -7, so only pass 614 can supply it.
        points[614].min = -50; // and so does a lone dip of the band

        // Three points under a budget of 10 are drawn as they are: each at its receive time in
        // milliseconds and its mean.
        const DrawnSeries few = DrawSeries(points, {3, 4, 5}, 10);
        QCOMPARE(
            few.mean,
            (QList<QPointF>{
                {static_cast<qreal>(points[3].receivedUtc.toMSecsSinceEpoch()), points[3].mean},
                {static_cast<qreal>(points[4].receivedUtc.toMSecsSinceEpoch()), points[4].mean},
                {static_cast<qreal>(points[5].receivedUtc.toMSecsSinceEpoch()), points[5].mean}}));

        const DrawnSeries drawn = DrawSeries(points, all, 10);
        // Thinned, each line keeps at most twice the budget, here 20 of 1000 points, and the
        // band's two edges keep equal counts.
        QVERIFY(drawn.mean.size() <= 20);
        QVERIFY(drawn.upper.size() <= 20 && drawn.lower.size() == drawn.upper.size());
        auto highest = [](const QList<QPointF>& line) {
            return std::max_element(line.begin(), line.end(),
                                    [](QPointF a, QPointF b) { return a.y() < b.y(); })
                ->y();
        };
        auto lowest = [](const QList<QPointF>& line) {
            return std::min_element(line.begin(), line.end(),
                                    [](QPointF a, QPointF b) { return a.y() < b.y(); })
                ->y();
        };
        // Thinning keeps each run's extremes: the lone 500 and 501 of pass 613, the -50 of pass
        // 614 and the mean of 0.
        QCOMPARE(highest(drawn.mean), 500.0);
        QCOMPARE(lowest(drawn.mean), 0.0);
        QCOMPARE(lowest(drawn.lower), -50.0);
        QCOMPARE(highest(drawn.upper), 501.0);
        // Every line runs forward in time, from the first pass to the last.
        for (const QList<QPointF>* line : {&drawn.mean, &drawn.upper, &drawn.lower})
            for (qsizetype i = 1; i < line->size(); ++i)
                QVERIFY((*line)[i - 1].x() <= (*line)[i].x());
        // The band starts at the first pass and ends at the last, so thinning drops neither end of
        // the time range.
        QCOMPARE(drawn.upper.front().x(),
                 static_cast<qreal>(points.front().receivedUtc.toMSecsSinceEpoch()));
        QCOMPARE(drawn.upper.back().x(),
                 static_cast<qreal>(points.back().receivedUtc.toMSecsSinceEpoch()));
    }

    void chartIsCutToThePlotsColumns_data() {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("lines");
        // No passes give an empty chart with no lines.
        QTest::newRow("none") << 0 << 700 << 0;
        QTest::newRow("one pass") << 1 << 700 << 1;
        // From two passes on, the satellites alternate, so there are two lines.
        QTest::newRow("fewer than the columns: as they are") << 300 << 700 << 2;
        QTest::newRow("as many as the columns: as they are") << 1400 << 700 << 2;
        QTest::newRow("twice the columns") << 2800 << 700 << 2;
        QTest::newRow("ten thousand on 700 columns") << 10000 << 700 << 2;
        // Zero columns still allow two points a line, since the cap below is the larger of columns
        // and 2.
        QTest::newRow("a plot narrower than one column") << 5000 << 0 << 2;
    }
    void chartIsCutToThePlotsColumns() {
        // Passes of the mother and the daughter in turn, an hour apart, the
        // last one of either holding the extremes of the whole list.
        QFETCH(int, passes);
        QFETCH(int, columns);
        using kestivo::archive::HistoryPoint;
        std::vector<HistoryPoint> points(static_cast<std::size_t>(passes));
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].receivedUtc = start.addSecs(3600 * static_cast<qint64>(i));
            // Even passes, the first among them, are DA2ROV's, odd ones RU2VEZ's.
            points[i].satellite = i % 2 == 0 ? QStringLiteral("DA2ROV") : QStringLiteral("RU2VEZ");
            points[i].mean = static_cast<double>((i * 37) % 101);
            points[i].min = points[i].mean - 1;
            points[i].max = points[i].mean + 1;
        }
        // Only the last pass reaches -7 and 900; every other band stays within -1 and 101.
        if (passes > 0) {
            points.back().min = -7;
            points.back().max = 900;
        }
        const HistoryChart chart = ChartOf(points, columns);
        QTEST(static_cast<int>(chart.series.size()), "lines");
        QCOMPARE(chart.empty, passes == 0);
        if (passes == 0)
            return;
        // The chart spans the first pass's time to the last's.
        QCOMPARE(chart.fromMs, start.toMSecsSinceEpoch());
        QCOMPARE(chart.toMs, points.back().receivedUtc.toMSecsSinceEpoch());
        // Low and high are the band's extremes over every pass of every satellite.
        QCOMPARE(chart.low, -7.0);
        QCOMPARE(chart.high, 900.0);
        // The mother's line first, whatever came first; every pass in one
        // line; no more points of a line than the plot has columns.
        QCOMPARE(chart.series.front().satellite,
                 passes == 1 ? QStringLiteral("DA2ROV") : QStringLiteral("RU2VEZ"));
        // A line at or under the cap is drawn point for point; a longer one shrinks to between a
        // quarter of the cap and the cap. With 10000 passes on 700 columns each line holds 5000,
        // drawn as 175 to 700 points, while 1400 passes give 700 a line, drawn unchanged.
        const std::size_t cap = static_cast<std::size_t>(std::max(columns, 2));
        std::size_t counted = 0;
        for (const HistoryChart::Series& line : chart.series) {
            counted += line.points.size();
            const auto drawn = static_cast<std::size_t>(line.drawn.mean.size());
            if (line.points.size() <= cap)
                QCOMPARE(drawn, line.points.size());
            else
                QVERIFY(drawn <= cap && drawn >= cap / 4 &&
                        static_cast<std::size_t>(line.drawn.upper.size()) <= cap);
        }
        // The band of the line with the last pass reaches its extremes.
        const HistoryChart::Series& last =
            *std::find_if(chart.series.begin(), chart.series.end(), [&](const auto& line) {
                return line.satellite == points.back().satellite;
            });
        auto lowest = std::min_element(last.drawn.lower.begin(), last.drawn.lower.end(),
                                       [](QPointF a, QPointF b) { return a.y() < b.y(); });
        auto highest = std::max_element(last.drawn.upper.begin(), last.drawn.upper.end(),
                                        [](QPointF a, QPointF b) { return a.y() < b.y(); });
        QCOMPARE(lowest->y(), -7.0);
        QCOMPARE(highest->y(), 900.0);
        // The lines' point lists together hold every pass exactly once.
        QCOMPARE(counted, points.size());
    }

    void countsTakeTheRightNumber_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // Zero takes the plural; only exactly one takes the singular.
        QTest::newRow("none") << qint64{0} << "0 passes";
        QTest::newRow("one") << qint64{1} << "1 pass";
        QTest::newRow("two") << qint64{2} << "2 passes";
        QTest::newRow("many") << qint64{10000} << "10000 passes";
    }
    void countsTakeTheRightNumber() {
        QFETCH(qint64, n);
        QTEST(CountText(n, QStringLiteral("pass"), QStringLiteral("passes")), "text");
    }

    void windowsOpenBesideTheMainWindowInsideTheScreen_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("place");
        // On a screen of 1920 x 1040.
        QTest::newRow("right") << QRect(100, 50, 680, 500) << QSize(900, 480)
                               << QRect(780, 50, 900, 480);
        // At the anchor's right, 1780 + 900 would pass 1920, so it goes left: 1100 - 900 = 200.
        QTest::newRow("left") << QRect(1100, 50, 680, 500) << QSize(900, 480)
                              << QRect(200, 50, 900, 480);
        // Neither side has 900: 640 right, 600 left. It goes to the wider right side, flush with
        // the screen's edge at 1920 - 900 = 1020, overlapping the anchor.
        QTest::newRow("no room: over the wider side")
            << QRect(600, 50, 680, 500) << QSize(900, 480) << QRect(1020, 50, 900, 480);
        // Top 900 plus 480 would pass 1040, so the window is raised to 1040 - 480 = 560.
        QTest::newRow("low anchor: lifted")
            << QRect(100, 900, 680, 500) << QSize(900, 480) << QRect(780, 560, 900, 480);
        // A window bigger than the screen is cut to the whole screen.
        QTest::newRow("larger than the screen")
            << QRect(100, 50, 680, 500) << QSize(2500, 1200) << QRect(0, 0, 1920, 1040);
    }
    void windowsOpenBesideTheMainWindowInsideTheScreen() {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        // The screen is passed in, so the result does not depend on the machine's display.
        QTEST(PlaceBeside(anchor, size, QRect(0, 0, 1920, 1040)), "place");
    }
};

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, which these pure functions are enough
// for.
QTEST_GUILESS_MAIN(HistoryAxesTest)
#include "history_axes_test.moc"
