// The value panel, channel selection, the navigator and the refresh after
// each decode pass, driven through the real window.
#include "kestivo/ui/chart_control.h"
#include "kestivo/ui/record_navigator.h"
#include "kestivo/ui/value_panel.h"
#include "ui_test_support.h"

#include "kestivo/record_count.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace kestivo::ui;
using kestivo::ui::test::M6Line;
using kestivo::ui::test::S1Line;
using kestivo::ui::test::Window;

namespace {

// Builds `count` S1 lines whose RSSI raw values run upwards from `first`; the mask keeps each
// value to two hex digits, so `first` 0xFF and count 3 give FF, 00, 01.
QStringList S1Lines(int count, int first = 1) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << S1Line((first + i) & 0xFF);
    return lines;
}

// Expected RSSI box text for a raw value: raw * 5 / 256 with two decimals and a point. For
// example, 4 gives 20 / 256 = 0.078125, shown as "0.08", and 0x80 gives "2.50".
QString Rssi(int raw) {
    return QString::number(raw * 5 / 256.0, 'f', 2);
}

// The texts of the fifteen visible boxes.
QStringList VisibleBoxes(const Window& w) {
    QStringList out;
    // Boxes are numbered 0 to 16. Boxes 2 and 9 are left out because they stay empty after a
    // decode pass.
    for (int i = 0; i < 17; ++i)
        if (i != 2 && i != 9)
            out << w.Box(i)->text();
    return out;
}

} // namespace

// Drives the whole window through typing, clicks and arrow steps, and checks the value boxes,
// highlight, selection, record counter and chart after each action.
class PanelTest : public QObject {
    Q_OBJECT
private slots:

    // A pass with a call sign, one M2 line and twelve S1 lines selects channel 5 by itself,
    // highlights only its box, and fills the boxes from record 1 of each table.
    void typedPassSelectsChannel5() {
        Window w;
        QStringList lines{"RU2VEZ", "M2 1A2 3F4"};
        lines << S1Lines(12, 0x80);
        w.Type(lines);
        QCOMPARE(w.state.S1Count, 12);
        QVERIFY(w.Navigator()->isEnabled());
        QCOMPARE(w.Counter(), QString("#1 / 12"));
        QCOMPARE(w.Highlighted(), QList<int>{5});
        QCOMPARE(w.Selected(), QList<int>{5});
        for (int i = 0; i < 17; ++i)
            if (i != 5)
                QCOMPARE(w.Box(i)->palette().color(QPalette::Base), QColor(255, 255, 255));
        // Record 1 of every table.
        QCOMPARE(w.Box(0)->text(), QString("418"));  // 0x1A2
        QCOMPARE(w.Box(1)->text(), QString("1012")); // 0x3F4
        // Record 1 of the S1 lines has raw RSSI 0x80, which Rssi turns into 2.50.
        QCOMPARE(w.Box(3)->text(), QString("2.50"));
        QCOMPARE(w.Box(5)->text(), QString("3.93"));
        QCOMPARE(w.Box(10)->text(), QString("0.00"));
        QCOMPARE(w.Box(14)->text(), QString("0"));
        QVERIFY(w.Box(2)->text().isEmpty());
        QVERIFY(w.Box(9)->text().isEmpty());
        QCOMPARE(w.ChartCaption(), QString("GPS Data Y - RU2VEZ (VEVID-E MOTHER)"));
        auto* chart = w.Get<ChartControl>("MSChart1");
        QCOMPARE(chart->RowCount(), 12);
        // Chart rows are labelled from 1, so the last of the twelve rows reads "12".
        QCOMPARE(chart->RowLabel(12), QString("12"));
    }

    // A new decode pass resets the view whatever the operator had chosen: back to record 1 and
    // back to channel 5.
    void refreshReturnsToRecord1() {
        Window w;
        w.Type(S1Lines(5));
        w.Step(true, 3);
        QCOMPARE(w.Counter(), QString("#4 / 5"));
        QCOMPARE(w.Box(3)->text(), Rssi(4));
        w.Click(w.Option(10)); // another channel selected before the edit
        // The leading empty entry makes Type press Return before the new line, so it is appended
        // as a sixth S1 line.
        w.Type({"", S1Line(0x20)});
        QCOMPARE(w.Counter(), QString("#1 / 6"));
        // Record 1 of S1Lines(5) has raw value 1.
        QCOMPARE(w.Box(3)->text(), Rssi(1));
        QCOMPARE(w.Selected(), QList<int>{5});
        QCOMPARE(w.Highlighted(), QList<int>{5});
    }

    // A channel whose group holds no records gives the navigator minimum 1 and maximum 0, so
    // position 0 is reachable. It shows nothing new; the boxes keep what they had.
    void emptyGroupAllowsPositionZero() {
        Window w;
        w.Type(S1Lines(3, 0x10));
        w.Click(w.Option(0)); // no M2 lines
        QCOMPARE(w.Counter(), QString("#1 / 0"));
        const QStringList record1 = VisibleBoxes(w);
        QCOMPARE(w.Box(3)->text(), Rssi(0x10));

        // The minimum 1 stands at the left end, the maximum 0 at the right.
        w.Step(false); // already at the left end
        QCOMPARE(w.Counter(), QString("#1 / 0"));
        w.Step(true);
        QCOMPARE(w.Counter(), QString("#0 / 0"));
        // At position 0 the boxes still hold record 1's texts, because record 0 lies outside the
        // tables.
        QCOMPARE(VisibleBoxes(w), record1);
        w.Step(true); // stays at the right end
        QCOMPARE(w.Counter(), QString("#0 / 0"));

        // Empty the boxes by hand to see record 1 come back.
        for (int i = 0; i < 17; ++i)
            w.Box(i)->clear();
        // Going back to 1 redraws record 1 even into boxes emptied by hand, so the texts come from
        // the tables, not from what the boxes held.
        w.Step(false);
        QCOMPARE(w.Counter(), QString("#1 / 0"));
        QCOMPARE(VisibleBoxes(w), record1);
    }

    // Switching from an 8-record group at position 7 to a 3-record group clamps the position to 3.
    // Every box then shows record 3, for example S1 raw 0x30 + 2 = 0x32.
    void smallerGroupPullsPositionBack() {
        Window w;
        QStringList lines = S1Lines(8, 0x30);
        lines << M6Line(0x101) << M6Line(0x102) << M6Line(0x103);
        w.Type(lines);
        w.Step(true, 6);
        QCOMPARE(w.Counter(), QString("#7 / 8"));
        QCOMPARE(w.Box(3)->text(), Rssi(0x36));
        w.Click(w.Option(14));
        QCOMPARE(w.Counter(), QString("#3 / 3"));
        QCOMPARE(w.form->Navigator().Position(), 3);
        QCOMPARE(w.Box(14)->text(), QString("259")); // 0x103
        QCOMPARE(w.Box(3)->text(), Rssi(0x32));
        QCOMPARE(w.Highlighted(), QList<int>{14});
        // No call sign line was typed, so the caption ends after " - ".
        QCOMPARE(w.ChartCaption(), QString("Sat Condition 1 - "));
    }

    void selectingMovesHighlight() {
        Window w;
        w.Type(S1Lines(2));
        w.Click(w.Option(10));
        QCOMPARE(w.Highlighted(), QList<int>{10});
        w.Click(w.Option(3));
        QCOMPARE(w.Highlighted(), QList<int>{3});
        QCOMPARE(w.Box(10)->palette().color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(w.Selected(), QList<int>{3});
        w.Click(w.Option(3)); // a second click keeps it selected
        QCOMPARE(w.Selected(), QList<int>{3});
        QCOMPARE(w.Highlighted(), QList<int>{3});
        // The button's whole width reacts, beyond the end of its caption.
        QTest::mouseClick(w.Option(4), Qt::LeftButton, {}, QPoint(115, 8));
        QCOMPARE(w.Selected(), QList<int>{4});
    }

    void channelOutsideTheMapOnlyClears() {
        Window w;
        w.Type({S1Line(1), S1Line(2)});
        const QString caption = w.ChartCaption();
        // Channel numbers run 0 to 16. Selecting 17 clears the highlight and the selection but
        // leaves the counter and chart caption as they were.
        w.form->Panel().SelectChannel(17);
        QVERIFY(w.Highlighted().isEmpty());
        QVERIFY(w.Selected().isEmpty());
        QCOMPARE(w.Box(5)->palette().color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(w.Counter(), QString("#1 / 2"));
        QCOMPARE(w.ChartCaption(), caption);
    }

    // The caption is the channel name, with its unit in brackets where it has one, then " - " and
    // the call sign. A parenthesised suffix follows only when a call sign is present.
    void chartCaption_data() {
        QTest::addColumn<QString>("callSign");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no unit") << "RU2VEZ" << 5 << "GPS Data Y - RU2VEZ (VEVID-E MOTHER)";
        QTest::newRow("unit V") << "DA2ROV" << 10
                                << "Total Voltage [V] - DA2ROV (VEVID-E DAUGHTER)";
        QTest::newRow("unit mA") << "DA2ROV" << 11
                                 << "Total Current [mA] - DA2ROV (VEVID-E DAUGHTER)";
        QTest::newRow("no call sign") << "" << 5 << "GPS Data Y - ";
        QTest::newRow("no call sign, unit") << "" << 13 << "Li-Ion Bat Voltage [V] - ";
    }
    void chartCaption() {
        QFETCH(QString, callSign);
        QFETCH(int, channel);
        QFETCH(QString, caption);
        Window w;
        // An empty call sign still takes a line, so the S2 and S1 lines keep their places in the
        // pass.
        w.Type({callSign, "S2 80 40 C0 FF", S1Line(0x40)});
        w.Click(w.Option(channel));
        QCOMPARE(w.ChartCaption(), caption);
    }

    void recordsBeyond100EmptyTheBoxes() {
        Window w;
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << S1Line(i & 0xFF);
        // Setting the whole text at once decodes 150 lines in one pass instead of typing them key
        // by key.
        w.Get<QPlainTextEdit>("Text8")->setPlainText(lines.join('\n'));
        QCOMPARE(w.Counter(), QString("#1 / 150"));
        QCOMPARE(w.Get<ChartControl>("MSChart1")->RowCount(), 150);

        w.Navigator()->setValue(100); // the operator releases the thumb there
        QCOMPARE(w.Counter(), QString("#100 / 150"));
        QCOMPARE(w.Box(3)->text(), Rssi(100));
        // Records past 100 are not in the tables. Reaching one through the navigator empties every
        // visible box; ShowRecord on its own leaves the boxes untouched, as tested further down.
        w.Step(true);
        QCOMPARE(w.Counter(), QString("#101 / 150"));
        for (const QString& text : VisibleBoxes(w))
            QVERIFY(text.isEmpty());
        w.Navigator()->setValue(150);
        QCOMPARE(w.Counter(), QString("#150 / 150"));
        // Fifty left steps from 150 land on 100, whose values show again: Rssi(100) = 500 / 256,
        // shown as "1.95".
        w.Step(false, 50);
        QCOMPARE(w.Counter(), QString("#100 / 150"));
        QCOMPARE(w.Box(3)->text(), Rssi(100));
    }

    void countsAbove32767AreClamped() {
        Window w;
        w.Type({S1Line(1)});
        // The count is set directly, so the decoder never sees 40000 lines. Clicking channel 1
        // reads this count, and the navigator maximum and chart rows are clamped to the 16-bit
        // limit.
        w.state.M2Count = 40000; // as after 40000 "M2" lines
        w.Click(w.Option(1));
        QCOMPARE(w.form->Navigator().Maximum(), 32767);
        QCOMPARE(w.Counter(), QString("#1 / 32767"));
        QCOMPARE(w.Get<ChartControl>("MSChart1")->RowCount(), 32767);
        QCOMPARE(w.ChartCaption(), QString("Satellite Time - "));
    }

    void commaSeparator() {
        // With a comma separator the boxes show commas, yet the chart still parses 3.93216 in
        // full.
        Window w(QStringLiteral(","));
        w.Type({"S2 80 40 C0 FF", S1Line(0x80)});
        QCOMPARE(w.Box(3)->text(), QString("2,50"));
        QCOMPARE(w.Box(11)->text(), QString("1893,94"));
        QCOMPARE(w.Box(13)->text(), QString("4,98"));
        auto* chart = w.Get<ChartControl>("MSChart1");
        QVERIFY(chart->HasData(1));
        QCOMPARE(chart->Data(1), 3.93216); // GPS Data Y of the S1 line
        w.Click(w.Option(11));
        // After selecting channel 11, the chart's first point is field 1 of S2 record 1.
        QCOMPARE(chart->Data(1), w.state.S2Table.Record(1).field[1]);
    }

    // The decimal separator of the system's regional settings reaches the
    // value boxes and the chart. ctest runs the panel test once more under
    // a German locale (ui_panel_test_german_locale), where it is a comma.
    void systemLocaleReachesPanelAndChart() {
        // The expected point defaults to "." unless the environment names another, so the test
        // fails when the system locale disagrees with the run it belongs to.
        const QString point = qEnvironmentVariable("KESTIVO_EXPECT_DECIMAL_POINT", ".");
        QCOMPARE(QLocale::system().decimalPoint(), point);
        Window w{Window::SystemLocale{}};
        w.Type({"S2 80 40 C0 FF", S1Line(0x80)});
        QCOMPARE(w.Box(3)->text(), "2" + point + "50");
        QCOMPARE(w.Box(13)->text(), "4" + point + "98");
        // The chart reads the numbers back with the same separator: a
        // mismatch would lose the fraction.
        auto* chart = w.Get<ChartControl>("MSChart1");
        QVERIFY(chart->HasData(1));
        QCOMPARE(chart->Data(1), 3.93216);
    }

    // Only records 1 to 100 are shown. Record 0, 101, negative numbers and the 16-bit maximum all
    // return false.
    void showRecordOutsideTheTablesChangesNothing_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("100") << 100 << true;
        QTest::newRow("101") << 101 << false;
        QTest::newRow("-1") << -1 << false;
        QTest::newRow("32767") << 32767 << false;
    }
    void showRecordOutsideTheTablesChangesNothing() {
        QFETCH(int, record);
        QFETCH(bool, shown);
        Window w;
        // Filling every box with "x" makes any change by ShowRecord visible.
        for (int i = 0; i < 17; ++i)
            w.Box(i)->setText("x");
        // 4.98046875 is expected as "4.98" and 0.625 as "0.63".
        w.state.S1Table.Record(1).field[0] = 4.98046875;
        w.state.S1Table.Record(100).field[0] = 0.625;
        QCOMPARE(w.form->Panel().ShowRecord(static_cast<std::int16_t>(record)), shown);
        // Boxes 2 and 9 are never written, even when a record is shown.
        QCOMPARE(w.Box(2)->text(), QString("x"));
        QCOMPARE(w.Box(9)->text(), QString("x"));
        if (!shown) {
            for (const QString& text : VisibleBoxes(w))
                QCOMPARE(text, QString("x"));
            return;
        }
        QCOMPARE(w.Box(3)->text(), QString(record == 1 ? "4.98" : "0.63"));
        // Fields of a fresh state are zero: "0" for the integer box, "0.00" for the two-decimal
        // one.
        QCOMPARE(w.Box(0)->text(), QString("0"));
        QCOMPARE(w.Box(4)->text(), QString("0.00"));
    }
};

// The navigator on its own: span, clamping, when Changed() is emitted.
class NavigatorTest : public QObject {
    Q_OBJECT
private slots:
    // A position above the new maximum moves to it with one Changed(). With maximum 0 the range is
    // 1 to 0, so 7 falls back to 1. A position that is already valid emits nothing, and neither
    // does a negative maximum.
    void newMaximum_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("changes");
        QTest::newRow("inside") << 5 << 12 << 5 << 0;
        QTest::newRow("above, moves to max") << 7 << 3 << 3 << 1;
        QTest::newRow("max 0 from 7") << 7 << 0 << 1 << 1;
        QTest::newRow("max 0 keeps 1") << 1 << 0 << 1 << 0;
        QTest::newRow("max 1") << 1 << 1 << 1 << 0;
        QTest::newRow("negative max") << 1 << -5 << 1 << 0;
    }
    void newMaximum() {
        QFETCH(int, position);
        QFETCH(int, maximum);
        QFETCH(int, expected);
        QFETCH(int, changes);
        QScrollBar bar(Qt::Horizontal);
        RecordNavigator nav(bar);
        nav.SetPosition(static_cast<std::int16_t>(position));
        QSignalSpy spy(&nav, &RecordNavigator::Changed);
        nav.SetMaximum(static_cast<std::int16_t>(maximum));
        QCOMPARE(nav.Position(), expected);
        QCOMPARE(spy.count(), changes);
        // One bar step per record number of the span, the thumb as many
        // steps from the left end as the position lies from the minimum.
        QCOMPARE(bar.maximum() - bar.minimum(), std::abs(maximum - 1));
        QCOMPARE(bar.value() - bar.minimum(), std::abs(expected - 1));
    }

    void zeroReachableWithMaximumZero() {
        QScrollBar bar(Qt::Horizontal);
        RecordNavigator nav(bar);
        nav.SetMaximum(0);
        QSignalSpy spy(&nav, &RecordNavigator::Changed);
        // With minimum 1 at the left and maximum 0 at the right, one step towards the maximum
        // reaches position 0 and emits once.
        bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); // towards the maximum
        QCOMPARE(nav.Position(), 0);
        QCOMPARE(spy.count(), 1);
        // Raising the maximum to 5 puts 0 outside 1 to 5, so the position is pulled to 1 and a
        // second Changed() follows.
        nav.SetMaximum(5); // 0 lies outside 1..5 now
        QCOMPARE(nav.Position(), 1);
        QCOMPARE(spy.count(), 2);
    }

    void dragReportsOnRelease() {
        QScrollBar bar(Qt::Horizontal);
        RecordNavigator nav(bar);
        nav.SetMaximum(50);
        QSignalSpy spy(&nav, &RecordNavigator::Changed);
        // While the thumb is held down, its moves change neither Position nor emit Changed().
        // Releasing it reports the last place once.
        bar.setSliderDown(true);
        bar.setSliderPosition(20);
        bar.setSliderPosition(30);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(nav.Position(), 1);
        bar.setSliderDown(false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(nav.Position(), 30);
    }

    // ClampCountTo16Bits caps counts at 32767 and leaves smaller ones, including 0, as they are.
    void clampCount_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("maximum");
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("12") << qint64(12) << 12;
        QTest::newRow("32767") << qint64(32767) << 32767;
        QTest::newRow("32768") << qint64(32768) << 32767;
        QTest::newRow("int max") << qint64(2147483647) << 32767;
    }
    void clampCount() {
        QFETCH(qint64, count);
        QFETCH(int, maximum);
        QCOMPARE(int(kestivo::ClampCountTo16Bits(count)), maximum);
    }
};

// Both test objects share one QApplication. OR-ing their statuses makes any failure give a nonzero
// exit, and the braces destroy each object before the next one runs.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int status = 0;
    {
        PanelTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        NavigatorTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "panel_test.moc"
