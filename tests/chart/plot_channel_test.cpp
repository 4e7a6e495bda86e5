/*
 * Tests PlotChannel, which titles a QGroupBox and fills a ChartControl from a TelemetryState and a
 * channel number. DistinctState builds states whose field values encode table, record and field,
 * so each expected number shows which record and field a plotted value came from. Window keeps a
 * frame and a chart owned by it, and plots with the channel map's caption and unit. Many tests
 * plot once before the call under test, to check which rows, data and title carry over. After
 * Flush the chart's single line series holds one point per row that has data, which SeriesPoints
 * counts.
 */
#include "kestivo/ui/plot_channel.h"

#include <kestivo/channel_map.h>
#include <kestivo/telemetry_state.h>

#include <QChartView>
#include <QGroupBox>
#include <QLineSeries>
#include <QtTest>

#include <memory>

using kestivo::TelemetryState;
using kestivo::ui::ChartControl;
using kestivo::ui::PlotChannel;

namespace {

// Used as the satellite label; expected titles end with " - " and then this text.
const QString kMother = QStringLiteral("RU2VEZ (VEVID-E MOTHER)");
const QString kDaughter = QStringLiteral("DA2ROV (VEVID-E DAUGHTER)");

// Indexes ChannelMap without a check, so the channel must lie in the map; Window substitutes 5 for
// any channel outside it.
QString Caption(int channel) {
    return QString::fromStdU16String(std::u16string(kestivo::ChannelMap[channel].caption));
}
QString Unit(int channel) {
    return QString::fromStdU16String(std::u16string(kestivo::ChannelMap[channel].unit));
}

// A state whose every field tells table, record and field apart:
// table t (0..4), record r, field f holds t * 1000 + r + f / 10.
std::unique_ptr<TelemetryState> DistinctState(int m2, int s1, int m4, int s2, int m6) {
    // Example: table 1 (S1), record 3, field 2 holds 1000 + 3 + 0.2 = 1003.2, the value
    // channelOutsideTheMapOnlyCaptions expects.
    auto state = std::make_unique<TelemetryState>();
    for (int t = 0; t < kestivo::kTagCount; ++t) {
        auto& table = state->Table(kestivo::kAllTags[t]);
        for (int r = 1; r <= kestivo::TelemetryTable::kRecordCount; ++r)
            for (int f = 0; f < 4; ++f)
                table.Record(r).field[f] = t * 1000 + r + f / 10.0;
    }
    // Counts are set apart from the tables, so a count may exceed the records the table holds, as
    // countAboveTheTableSize does with 150.
    state->M2Count = m2;
    state->S1Count = s1;
    state->M4Count = m4;
    state->S2Count = s2;
    state->M6Count = static_cast<std::int16_t>(m6);
    return state;
}

// Assumes the chart has a QChartView child whose first series is a QLineSeries.
int SeriesPoints(const ChartControl& chart) {
    auto* view = chart.findChild<QChartView*>();
    return static_cast<int>(qobject_cast<QLineSeries*>(view->chart()->series().front())->count());
}

struct Window {
    QGroupBox frame;
    // The frame is declared first, so it exists before the chart is created as its child, and Qt
    // deletes the chart with the frame.
    ChartControl* chart = new ChartControl(&frame);
    void Plot(const TelemetryState& state, int channel) {
        // Only the caption and unit text fall back to entry 5; the raw channel still reaches
        // PlotChannel, so out-of-map channels test PlotChannel itself.
        const int index = channel >= 0 && channel < kestivo::kChannelCount ? channel : 5;
        PlotChannel(*chart, frame, Caption(index), Unit(index), state, channel);
    }
};

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name.
class PlotChannelTest : public QObject {
    Q_OBJECT
private slots:
    void caption_data();
    void caption();
    void rowsFollowTheChannelsTable_data();
    void rowsFollowTheChannelsTable();
    void valueGoesOverAsFifteenDigitText();
    void countAboveTheTableSize();
    void countAboveTheLargestRowCount();
    void emptyGroupEmptiesTheChart();
    void commaSeparator();
    void channelOutsideTheMapOnlyCaptions_data();
    void channelOutsideTheMapOnlyCaptions();
    void plottedChartRenders();
};

void PlotChannelTest::caption_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    // The title is the caption, then " [unit]" when the unit is not empty, then " - " and the
    // satellite label.
    QTest::newRow("no unit") << Caption(5) << Unit(5) << kMother
                             << "GPS Data Y - RU2VEZ (VEVID-E MOTHER)";
    QTest::newRow("unit V") << Caption(10) << Unit(10) << kDaughter
                            << "Total Voltage [V] - DA2ROV (VEVID-E DAUGHTER)";
    QTest::newRow("unit mA") << Caption(11) << Unit(11) << kDaughter
                             << "Total Current [mA] - DA2ROV (VEVID-E DAUGHTER)";
    QTest::newRow("no satellite") << Caption(5) << Unit(5) << ""
                                  << "GPS Data Y - ";
    QTest::newRow("unit, no satellite") << Caption(11) << Unit(11) << ""
                                        << "Total Current [mA] - ";
    // Trailing spaces are cut from the caption before the unit and label are added.
    QTest::newRow("trailing spaces of the name go")
        << "RSSI   "
        << "" << kMother << "RSSI - RU2VEZ (VEVID-E MOTHER)";
    QTest::newRow("leading spaces and the unit stay")
        << "  RSSI"
        << " dB " << kMother << "  RSSI [ dB ] - RU2VEZ (VEVID-E MOTHER)";
    // A tab is kept, and an empty label still leaves the " - " separator.
    QTest::newRow("only the space character is trimmed") << "RSSI\t"
                                                         << ""
                                                         << ""
                                                         << "RSSI\t - ";
}

void PlotChannelTest::caption() {
    QFETCH(QString, option);
    QFETCH(QString, unit);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    // Channel 5 reads S1, so S1 gets rows; the title does not depend on the counts.
    auto state = DistinctState(0, 3, 0, 3, 0);
    state->SatelliteLabel = label.toStdU16String();
    QGroupBox frame;
    ChartControl chart;
    PlotChannel(chart, frame, option, unit, *state, 5);
    QCOMPARE(frame.title(), expected);
}

void PlotChannelTest::rowsFollowTheChannelsTable_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("firstValue");
    // Counts: M2 2, S1 3, M4 4, S2 5, M6 6.
    QTest::newRow("0: M2 field 0") << 0 << 2 << 1.0;
    QTest::newRow("2: M2 field 2") << 2 << 2 << 1.2;
    // Read together, the rows show channels 0 to 2 reading M2, 3 to 6 S1, 7 to 9 M4, 10 to 13 S2
    // and 14 to 16 M6, each at field channel minus the table's first channel.
    QTest::newRow("3: S1 field 0") << 3 << 3 << 1001.0;
    QTest::newRow("5: S1 field 2") << 5 << 3 << 1001.2;
    QTest::newRow("6: S1 field 3") << 6 << 3 << 1001.3;
    QTest::newRow("7: M4 field 0") << 7 << 4 << 2001.0;
    QTest::newRow("9: M4 field 2") << 9 << 4 << 2001.2;
    QTest::newRow("10: S2 field 0") << 10 << 5 << 3001.0;
    QTest::newRow("13: S2 field 3") << 13 << 5 << 3001.3;
    QTest::newRow("14: M6 field 0") << 14 << 6 << 4001.0;
    QTest::newRow("16: M6 field 2") << 16 << 6 << 4001.2;
}

void PlotChannelTest::rowsFollowTheChannelsTable() {
    QFETCH(int, channel);
    QFETCH(int, rows);
    QFETCH(double, firstValue);
    auto state = DistinctState(2, 3, 4, 5, 6);
    Window w;
    // A larger chart before: its surplus rows must not survive.
    w.Plot(*DistinctState(0, 0, 0, 0, 9), 16);
    w.Plot(*state, channel);
    // The row count follows the channel's table count, never the 9 rows of the earlier plot.
    QCOMPARE(int(w.chart->RowCount()), rows);
    for (int i = 1; i <= rows; ++i) {
        const auto row = static_cast<std::int16_t>(i);
        QVERIFY2(w.chart->HasData(row), qPrintable(QString("row %1").arg(i)));
        // Each record number adds 1, so row i reads firstValue + i - 1; for channel 5, row 3 reads
        // 1001.2 + 2 = 1003.2.
        QCOMPARE(w.chart->Data(row), firstValue + (i - 1));
        // Row labels are the record numbers as decimal text.
        QCOMPARE(w.chart->RowLabel(row), QString::number(i));
    }
    w.chart->Flush();
    // The earlier plot's surplus rows must not remain as points in the series either.
    QCOMPARE(SeriesPoints(*w.chart), rows);
}

// 2959.280303030303 has 16 significant digits; written with 15 it becomes "2959.2803030303", so
// the chart holds that text's value, not the raw double.
void PlotChannelTest::valueGoesOverAsFifteenDigitText() {
    auto state = DistinctState(0, 0, 0, 1, 0);
    state->S2Table.Record(1).field[0] = 2959.280303030303;
    Window w;
    w.Plot(*state, 10);
    QCOMPARE(w.chart->Data(1), QString("2959.2803030303").toDouble());
    QVERIFY(w.chart->Data(1) != 2959.280303030303);
}

// Rows follow the count (150), but only records 1 to 100 carry data and labels; rows 101 to 150
// stay empty with empty labels.
void PlotChannelTest::countAboveTheTableSize() {
    auto state = DistinctState(0, 150, 0, 0, 0);
    Window w;
    w.Plot(*state, 5);
    QCOMPARE(int(w.chart->RowCount()), 150);
    for (int i = 1; i <= 100; ++i) {
        const auto row = static_cast<std::int16_t>(i);
        QVERIFY(w.chart->HasData(row));
        QCOMPARE(w.chart->RowLabel(row), QString::number(i));
    }
    // Record 100, S1 field 2: 1000 + 100 + 0.2 = 1100.2.
    QCOMPARE(w.chart->Data(100), 1100.2);
    for (int i = 101; i <= 150; ++i) {
        const auto row = static_cast<std::int16_t>(i);
        QVERIFY(!w.chart->HasData(row));
        QCOMPARE(w.chart->RowLabel(row), QString());
    }
    w.chart->Flush();
    QCOMPARE(SeriesPoints(*w.chart), 100);
}

// A count of 40000 is cut to 32767, the largest std::int16_t row number, while data still stops
// after record 100.
void PlotChannelTest::countAboveTheLargestRowCount() {
    Window w;
    w.Plot(*DistinctState(0, 3, 0, 0, 0), 5);
    auto state = DistinctState(0, 0, 0, 40000, 0);
    state->SatelliteLabel = kDaughter.toStdU16String();
    w.Plot(*state, 11);
    QCOMPARE(w.frame.title(), QString("Total Current [mA] - DA2ROV (VEVID-E DAUGHTER)"));
    QCOMPARE(int(w.chart->RowCount()), 32767);
    // Channel 11 reads S2 field 1: 3000 + 1 + 0.1 = 3001.1.
    QCOMPARE(w.chart->Data(1), 3001.1);
    QCOMPARE(w.chart->Data(100), 3100.1);
    QVERIFY(!w.chart->HasData(101));
    QVERIFY(!w.chart->HasData(32767));
}

void PlotChannelTest::emptyGroupEmptiesTheChart() {
    Window w;
    w.Plot(*DistinctState(0, 3, 0, 0, 0), 5);
    // Channel 14 reads M6, whose count here is 0, so the three rows of the earlier plot must all
    // go.
    w.Plot(*DistinctState(0, 3, 0, 0, 0), 14);
    QCOMPARE(int(w.chart->RowCount()), 0);
    QVERIFY(!w.chart->HasData(1));
    w.chart->Flush();
    QCOMPARE(SeriesPoints(*w.chart), 0);
}

void PlotChannelTest::commaSeparator() {
    auto state = DistinctState(0, 2, 0, 0, 0);
    // Both values are exact binary fractions with fewer than 15 digits, so they return unchanged
    // through text written with a comma separator.
    state->S1Table.Record(1).field[0] = 4.98046875;
    state->S1Table.Record(2).field[0] = -0.625;
    Window w;
    w.chart->SetDecimalSeparator(",");
    w.Plot(*state, 3);
    QVERIFY(w.chart->HasData(1) && w.chart->HasData(2));
    QCOMPARE(w.chart->Data(1), 4.98046875);
    QCOMPARE(w.chart->Data(2), -0.625);
}

void PlotChannelTest::channelOutsideTheMapOnlyCaptions_data() {
    QTest::addColumn<int>("channel");
    // Values just outside both ends of the map and at the ends of std::int16_t.
    QTest::newRow("-1") << -1;
    QTest::newRow("17") << 17;
    QTest::newRow("-32768") << -32768;
    QTest::newRow("32767") << 32767;
}

void PlotChannelTest::channelOutsideTheMapOnlyCaptions() {
    QFETCH(int, channel);
    Window w;
    w.Plot(*DistinctState(0, 3, 0, 0, 0), 5);
    auto state = DistinctState(9, 9, 9, 9, 9);
    state->SatelliteLabel = kDaughter.toStdU16String();
    // The title takes the given caption, but rows and data keep the earlier plot of channel 5 (3
    // rows, record 3 reading 1003.2) although every count is 9 here.
    PlotChannel(*w.chart, w.frame, "Option1", "", *state, channel);
    QCOMPARE(w.frame.title(), QString("Option1 - DA2ROV (VEVID-E DAUGHTER)"));
    QCOMPARE(int(w.chart->RowCount()), 3);
    QCOMPARE(w.chart->Data(3), 1003.2);
}

void PlotChannelTest::plottedChartRenders() {
    Window w;
    w.chart->resize(500, 300);
    w.chart->Flush();
    const QImage empty = w.chart->grab().toImage();
    auto state = DistinctState(0, 12, 0, 0, 0);
    // Field 2 cycles 1.5, 3, 4.5, 0 over the records, so the line is visibly not flat.
    for (int r = 1; r <= 12; ++r)
        state->S1Table.Record(r).field[2] = (r % 4) * 1.5;
    w.Plot(*state, 5);
    w.Plot(*state, 5); // the refresh plots twice
    // QTRY_COMPARE processes events until the series holds 12 points, without a Flush call here.
    QTRY_COMPARE(SeriesPoints(*w.chart), 12);
    QCoreApplication::processEvents();
    const QImage plotted = w.chart->grab().toImage();
    // Same widget size, so any difference in the images comes from the plotted line.
    QCOMPARE(plotted.size(), empty.size());
    QVERIFY(plotted != empty);
}

// Creates the application object the widgets need and runs every private slot.
QTEST_MAIN(PlotChannelTest)
#include "plot_channel_test.moc"
