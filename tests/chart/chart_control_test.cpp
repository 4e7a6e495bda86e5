/*
 * Exercises ChartControl through the calls the program makes: a row count, then for each row a
 * held row and column, a data text and a row label, after which Flush() or a turn of the event
 * loop brings the inner QChartView's single QLineSeries and its axes up to date. SeriesOf and
 * RowAxisOf reach into that view. Fill writes rows in order, and Picture flushes, lets queued
 * events run and grabs the widget. The tests check the stored rows, how data texts are read, what
 * the series and axes hold, which redraws happen, and that a flushed picture already matches the
 * settled one.
 */
#include "kestivo/ui/chart_control.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QSignalSpy>
#include <QValueAxis>
#include <QtTest>

#include <cstdint>

using kestivo::ui::ChartControl;

namespace {

// Returns null when there is no view or when it holds other than exactly one series, so a nullptr
// check catches a chart that added or dropped a series.
QLineSeries* SeriesOf(const ChartControl& chart) {
    auto* view = chart.findChild<QChartView*>();
    if (view == nullptr || view->chart()->series().size() != 1)
        return nullptr;
    return qobject_cast<QLineSeries*>(view->chart()->series().front());
}

// Takes the first horizontal axis, and the cast gives null if it is not a QCategoryAxis; unlike
// SeriesOf, this does not check for a missing view.
QCategoryAxis* RowAxisOf(const ChartControl& chart) {
    auto* view = chart.findChild<QChartView*>();
    const auto axes = view->chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(axes.front());
}

// Writes rows 1..values.size() the way the program does.
void Fill(ChartControl& chart, const QStringList& values) {
    // The count comes first because writes to rows outside it are ignored. Rows are 1-based, so
    // row i gets values[i - 1]; for example, {"1.5", "2.5"} puts 2.5 in row 2 with label "2".
    chart.SetRowCount(static_cast<std::int16_t>(values.size()));
    for (int i = 1; i <= values.size(); ++i) {
        chart.SetRow(static_cast<std::int16_t>(i));
        chart.SetColumn(1);
        chart.SetData(values[i - 1]);
        chart.SetRowLabel(QString::number(i));
    }
}

// Flush alone updates the series; the processEvents turn lets any queued work run before grab()
// renders the widget into an image.
QImage Picture(ChartControl& chart) {
    chart.Flush();
    QCoreApplication::processEvents();
    return chart.grab().toImage();
}

} // namespace

class ChartControlTest : public QObject {
    Q_OBJECT
private slots:
    void rowCountReadsBack_data();
    void rowCountReadsBack();
    void growingKeepsRowsAndAddsEmptyOnes();
    void dataOnlyForHeldRowAndColumnOne();
    void textThatIsNotANumberLeavesNoPoint();
    void separatorDecidesHowDataIsRead();
    void seriesHoldsTheRowsWithData();
    void drawsAfterTheEventLoopTurnsWithoutFlush();
    void identicalRewriteRedrawsNothing();
    void manyRowsGetAFewAxisLabels();
    void rendersDataAndEmptiesAgain();
    void flushedChartDrawsWithoutTheEventLoop_data();
    void flushedChartDrawsWithoutTheEventLoop();
    void designState();
};

// A negative request is held as zero, and 32767, the largest int16_t, is kept whole.
void ChartControlTest::rowCountReadsBack_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("held");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("hundred and fifty") << 150 << 150;
    QTest::newRow("largest") << 32767 << 32767;
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("most negative") << -32768 << 0;
}

void ChartControlTest::rowCountReadsBack() {
    QFETCH(int, asked);
    QFETCH(int, held);
    ChartControl chart;
    chart.SetRowCount(3); // a count held before must not leak into the new one
    chart.SetRowCount(static_cast<std::int16_t>(asked));
    QCOMPARE(int(chart.RowCount()), held);
    // The row just past the held count never has data; for example, with 0 held, row 1 is empty.
    QVERIFY(!chart.HasData(static_cast<std::int16_t>(held + 1)));
}

void ChartControlTest::growingKeepsRowsAndAddsEmptyOnes() {
    ChartControl chart;
    Fill(chart, {"1.5", "2.5"});
    // Growing from 2 to 4 keeps rows 1 and 2 as they were and adds rows 3 and 4 with no data and
    // an empty label.
    chart.SetRowCount(4);
    QVERIFY(chart.HasData(2));
    QCOMPARE(chart.Data(2), 2.5);
    QCOMPARE(chart.RowLabel(2), QString("2"));
    for (const std::int16_t added : {std::int16_t(3), std::int16_t(4)}) {
        QVERIFY(!chart.HasData(added));
        QCOMPARE(chart.RowLabel(added), QString());
    }
    // Shrinking drops rows; growing again does not bring them back.
    chart.SetRowCount(1);
    // Row 2 was dropped by the shrink to 1, so regrowing to 2 gives an empty row 2 instead of the
    // old 2.5 and its label.
    chart.SetRowCount(2);
    QVERIFY(chart.HasData(1));
    QVERIFY(!chart.HasData(2));
    QCOMPARE(chart.RowLabel(2), QString());
}

void ChartControlTest::dataOnlyForHeldRowAndColumnOne() {
    ChartControl chart;
    chart.SetRowCount(3);
    // Data is stored only while the held column is 1, so writing with column 2 leaves row 2 empty
    // until column 1 is set.
    chart.SetRow(2);
    chart.SetColumn(2);
    chart.SetData("9");
    QVERIFY(!chart.HasData(2));
    chart.SetColumn(1);
    chart.SetData("9");
    QCOMPARE(chart.Data(2), 9.0);
    // The label does not depend on the column.
    chart.SetColumn(2);
    chart.SetRowLabel("two");
    QCOMPARE(chart.RowLabel(2), QString("two"));

    // Rows 0, 4 (past the count of 3) and -1 lie outside 1..3. Writes there are ignored, reads
    // give no data and an empty label, and neither the count nor rows 1 and 3 change.
    for (const std::int16_t outside : {std::int16_t(0), std::int16_t(4), std::int16_t(-1)}) {
        chart.SetRow(outside);
        chart.SetColumn(1);
        chart.SetData("7");
        chart.SetRowLabel("x");
        QVERIFY(!chart.HasData(outside));
        QCOMPARE(chart.RowLabel(outside), QString());
    }
    QCOMPARE(int(chart.RowCount()), 3);
    QVERIFY(!chart.HasData(1) && !chart.HasData(3));
}

void ChartControlTest::textThatIsNotANumberLeavesNoPoint() {
    ChartControl chart;
    // Fill gives every row a label, so row 2 keeps "2" even though "abc" and the empty text leave
    // no point.
    Fill(chart, {"4", "abc", ""});
    QVERIFY(chart.HasData(1));
    QVERIFY(!chart.HasData(2));
    QVERIFY(!chart.HasData(3));
    QCOMPARE(chart.RowLabel(2), QString("2"));
    // Overwriting a point with such a text removes it.
    chart.SetRow(1);
    chart.SetData("n/a");
    QVERIFY(!chart.HasData(1));
    // A row without data reads back as 0.0.
    QCOMPARE(chart.Data(1), 0.0);
}

void ChartControlTest::separatorDecidesHowDataIsRead() {
    ChartControl chart;
    // The default separator is a point.
    QCOMPARE(chart.DecimalSeparator(), QString("."));
    chart.SetDecimalSeparator(",");
    QCOMPARE(chart.DecimalSeparator(), QString(","));
    // With "," set, "4,98046875" is read exactly, while "4.98" is not a number under that
    // separator and leaves row 2 empty.
    Fill(chart, {"4,98046875", "4.98"});
    QCOMPARE(chart.Data(1), 4.98046875);
    QVERIFY(!chart.HasData(2));
}

void ChartControlTest::seriesHoldsTheRowsWithData() {
    ChartControl chart;
    // Row 2 ("x") and the added rows 5 and 6 have no data, so the series holds only rows 1, 3 and
    // 4, with the row number as x and the value as y.
    Fill(chart, {"1", "x", "3", "-2"});
    chart.SetRowCount(6);
    chart.Flush();
    QLineSeries* series = SeriesOf(chart);
    QVERIFY(series != nullptr);
    const QList<QPointF> expected{{1, 1}, {3, 3}, {4, -2}};
    QCOMPARE(series->points(), expected);
    auto* valueAxis = qobject_cast<QValueAxis*>(
        chart.findChild<QChartView*>()->chart()->axes(Qt::Vertical).front());
    // The value axis must reach at least -2..3, and the row axis 1..6, so empty trailing rows
    // still widen the row axis.
    QVERIFY(valueAxis->min() <= -2 && valueAxis->max() >= 3);
    QCategoryAxis* rowAxis = RowAxisOf(chart);
    QVERIFY(rowAxis->min() <= 1 && rowAxis->max() >= 6);
}

void ChartControlTest::drawsAfterTheEventLoopTurnsWithoutFlush() {
    ChartControl chart;
    Fill(chart, {"1", "2"});
    // There is no Flush here: the two points must arrive through the event loop, which
    // QTRY_COMPARE runs while it waits.
    QLineSeries* series = SeriesOf(chart);
    QTRY_COMPARE(series->count(), 2);
}

void ChartControlTest::identicalRewriteRedrawsNothing() {
    ChartControl chart;
    Fill(chart, {"1", "2", "3"});
    chart.Flush();
    QLineSeries* series = SeriesOf(chart);
    // The spies are attached after the first Flush, so they count only what the identical rewrite
    // causes: no replaced points and no change to the row axis range.
    QSignalSpy replaced(series, &QXYSeries::pointsReplaced);
    QSignalSpy ranged(RowAxisOf(chart), &QValueAxis::rangeChanged);
    Fill(chart, {"1", "2", "3"});
    chart.Flush();
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(ranged.count(), 0);
    // A changed point does reach the series.
    chart.SetRow(2);
    chart.SetData("5");
    chart.Flush();
    // Changing row 2 to 5 gives exactly one pointsReplaced signal and the point (2, 5) at index 1.
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(series->at(1), QPointF(2, 5));
}

void ChartControlTest::manyRowsGetAFewAxisLabels() {
    ChartControl chart;
    QStringList values;
    for (int i = 1; i <= 100; ++i)
        values << QString::number(i);
    Fill(chart, values);
    // With 100 data rows in 32767 rows, the row axis gets between one and 13 labels, the first
    // being "1" ending at 1. The axis still reaches 32767, and the series holds only the 100
    // points.
    chart.SetRowCount(32767);
    chart.Flush();
    QCategoryAxis* rowAxis = RowAxisOf(chart);
    const QStringList labels = rowAxis->categoriesLabels();
    QVERIFY(!labels.isEmpty());
    QVERIFY(labels.size() <= 13);
    QCOMPARE(labels.front(), QString("1"));
    QCOMPARE(rowAxis->endValue("1"), 1.0);
    QVERIFY(rowAxis->max() >= 32767);
    QCOMPARE(SeriesOf(chart)->count(), 100);

    // A small chart labels every row.
    chart.SetRowCount(5);
    chart.Flush();
    // The rowAxis pointer taken before is read again, so the same axis object must survive the
    // change of count; with 5 rows every row is labelled.
    QCOMPARE(rowAxis->categoriesLabels(), QStringList({"1", "2", "3", "4", "5"}));
}

void ChartControlTest::rendersDataAndEmptiesAgain() {
    ChartControl chart;
    chart.resize(400, 250);
    // The picture of a chart without rows is kept to compare with the chart after it is emptied.
    const QImage empty = Picture(chart);

    Fill(chart, {"1", "4", "2", "5"});
    const QImage plotted = Picture(chart);
    QCOMPARE(plotted.size(), empty.size());
    QVERIFY(plotted != empty);

    chart.SetRowCount(0);
    // Setting the count to 0 must give back exactly the empty picture and a series with no points.
    QCOMPARE(Picture(chart), empty);
    QCOMPARE(SeriesOf(chart)->count(), 0);
}

void ChartControlTest::flushedChartDrawsWithoutTheEventLoop_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // The cases change the value range, shrink the row count, go from no rows to some, and go from
    // some rows to none.
    QTest::newRow("other value range")
        << QStringList{"1", "4", "2"} << QStringList{"1953.125", "7546.0", "2959.28"};
    QTest::newRow("fewer rows") << QStringList{"1", "4", "2", "5", "3"} << QStringList{"9", "8"};
    QTest::newRow("first rows") << QStringList{} << QStringList{"0.5", "0.25"};
    QTest::newRow("emptied") << QStringList{"10", "20"} << QStringList{};
}

// A picture taken right after Flush(), before the event loop turns, already
// shows what the chart will show: axes, ticks and points.
void ChartControlTest::flushedChartDrawsWithoutTheEventLoop() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    ChartControl chart;
    chart.resize(633, 265);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    Fill(chart, before);
    // Picture settles the chart on the before data, so only the change to after is pending when
    // Flush runs.
    Picture(chart);

    Fill(chart, after);
    chart.Flush();
    // The image is grabbed before any event runs. Two event loop turns then let queued work
    // finish, and the second grab must match pixel for pixel.
    const QImage flushed = chart.grab().toImage();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(flushed, chart.grab().toImage());
}

void ChartControlTest::designState() {
    ChartControl chart;
    // A fresh control has a fixed tooltip, no chart title, a hidden legend, zero rows and an empty
    // series.
    QCOMPARE(chart.toolTip(), QString("graphical value"));
    QChart* qchart = chart.findChild<QChartView*>()->chart();
    QCOMPARE(qchart->title(), QString());
    QVERIFY(!qchart->legend()->isVisible());
    QCOMPARE(int(chart.RowCount()), 0);
    QCOMPARE(SeriesOf(chart)->count(), 0);
    // The chart's texts follow the control's font.
    QFont font("Liberation Sans", 11);
    // Only the family is compared, after the control's font is set and must reach the row axis
    // labels.
    chart.setFont(font);
    QCOMPARE(RowAxisOf(chart)->labelsFont().family(), font.family());
}

QTEST_MAIN(ChartControlTest)
#include "chart_control_test.moc"
