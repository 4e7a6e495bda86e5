// The window driven with the keyboard alone: the navigator's keys, the arrow
// keys in a group of option buttons, and a navigator whose maximum lies below
// its minimum. Keys go to whichever control has the focus, as typed.
#include "kestivo/ui/record_navigator.h"
#include "ui_test_support.h"

#include <QApplication>

using namespace kestivo::ui;
using kestivo::ui::test::S1Line;
using kestivo::ui::test::Window;

namespace {

// Shows the window active, so that focus and key events behave as on screen.
void Activate(const Window& w) {
    w.form->show();
    QApplication::setActiveWindow(w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
}

// Gives `control` the focus and types `key` into whatever then has it.
void PressOn(QWidget* control, Qt::Key key) {
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(QApplication::focusWidget(), key);
}

QImage Drawn(int maximum, int position) {
    QScrollBar bar(Qt::Horizontal);
    bar.resize(73, 25);
    RecordNavigator nav(bar);
    nav.SetMaximum(static_cast<std::int16_t>(maximum));
    nav.SetPosition(static_cast<std::int16_t>(position));
    return bar.grab().toImage();
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:

    void navigatorKeys_data() {
        QTest::addColumn<bool>("emptyTable"); // maximum 0 instead of 5
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("counter");
        // Five records: Right and Left step like the arrow buttons; the
        // other keys as a scroll bar has them.
        QTest::newRow("Right") << false << 3 << int(Qt::Key_Right) << "#4 / 5";
        QTest::newRow("Left") << false << 3 << int(Qt::Key_Left) << "#2 / 5";
        QTest::newRow("Right at the end") << false << 5 << int(Qt::Key_Right) << "#5 / 5";
        QTest::newRow("Left at the start") << false << 1 << int(Qt::Key_Left) << "#1 / 5";
        QTest::newRow("Up") << false << 3 << int(Qt::Key_Up) << "#2 / 5";
        QTest::newRow("Down") << false << 3 << int(Qt::Key_Down) << "#4 / 5";
        QTest::newRow("PageUp") << false << 3 << int(Qt::Key_PageUp) << "#2 / 5";
        QTest::newRow("PageDown") << false << 3 << int(Qt::Key_PageDown) << "#4 / 5";
        QTest::newRow("Home") << false << 3 << int(Qt::Key_Home) << "#1 / 5";
        QTest::newRow("End") << false << 3 << int(Qt::Key_End) << "#5 / 5";
        // Maximum 0 below minimum 1: Right still goes towards the maximum.
        QTest::newRow("empty, Right") << true << 1 << int(Qt::Key_Right) << "#0 / 0";
        QTest::newRow("empty, Right at 0") << true << 0 << int(Qt::Key_Right) << "#0 / 0";
        QTest::newRow("empty, Left") << true << 0 << int(Qt::Key_Left) << "#1 / 0";
        QTest::newRow("empty, Left at 1") << true << 1 << int(Qt::Key_Left) << "#1 / 0";
        QTest::newRow("empty, Down") << true << 1 << int(Qt::Key_Down) << "#0 / 0";
        QTest::newRow("empty, Home") << true << 0 << int(Qt::Key_Home) << "#1 / 0";
        QTest::newRow("empty, End") << true << 1 << int(Qt::Key_End) << "#0 / 0";
    }
    void navigatorKeys() {
        QFETCH(bool, emptyTable);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(QString, counter);
        Window w;
        Activate(w);
        w.Type({S1Line(0x10), S1Line(0x20), S1Line(0x30), S1Line(0x40), S1Line(0x50)});
        if (emptyTable)
            w.Click(w.Option(0)); // no M2 lines: maximum 0
        w.form->Navigator().SetPosition(static_cast<std::int16_t>(start));
        PressOn(w.Navigator(), static_cast<Qt::Key>(key));
        QCOMPARE(w.Counter(), counter);
        if (!emptyTable) { // the panel shows the record reached
            const QStringList rssi{"0.31", "0.63", "0.94", "1.25", "1.56"};
            QCOMPARE(w.Box(3)->text(), rssi[w.form->Navigator().Position() - 1]);
        }
    }

    void navigatorDrawnMinimumLeft_data() {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("ascendingMaximum");
        QTest::addColumn<int>("ascendingPosition");
        // A span drawn from the minimum at the left to the maximum at the
        // right looks like an ascending span of the same length.
        QTest::newRow("max 0, at the minimum") << 0 << 1 << 2 << 1;
        QTest::newRow("max 0, at the maximum") << 0 << 0 << 2 << 2;
        QTest::newRow("max -3, at the minimum") << -3 << 1 << 5 << 1;
        QTest::newRow("max -3, one from the maximum") << -3 << -2 << 5 << 4;
    }
    void navigatorDrawnMinimumLeft() {
        QFETCH(int, maximum);
        QFETCH(int, position);
        QFETCH(int, ascendingMaximum);
        QFETCH(int, ascendingPosition);
        QCOMPARE(Drawn(maximum, position), Drawn(ascendingMaximum, ascendingPosition));
    }

    void optionGroupArrows_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("reached");
        QTest::addColumn<int>("records"); // of the reached channel's table
        // Tab order inside "Telemetry": 0, 1, 3, 7, 8, 10, 11, 12, 13, 14,
        // 15, 16, 6, 5, 4; then round again.
        QTest::newRow("Down") << 5 << int(Qt::Key_Down) << 4 << 2;
        QTest::newRow("Right") << 1 << int(Qt::Key_Right) << 3 << 2;
        QTest::newRow("Up") << 3 << int(Qt::Key_Up) << 1 << 1;
        QTest::newRow("Left") << 16 << int(Qt::Key_Left) << 15 << 1;
        QTest::newRow("Down wraps") << 4 << int(Qt::Key_Down) << 0 << 1;
        QTest::newRow("Up wraps") << 0 << int(Qt::Key_Up) << 4 << 2;
        QTest::newRow("across columns") << 16 << int(Qt::Key_Down) << 6 << 2;
        // The two buttons outside the client area are a group of their own.
        QTest::newRow("outside, Down") << 2 << int(Qt::Key_Down) << 9 << 0;
        QTest::newRow("outside, Right wraps") << 9 << int(Qt::Key_Right) << 2 << 1;
    }
    void optionGroupArrows() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, reached);
        QFETCH(int, records);
        Window w;
        Activate(w);
        w.Type({"RU2VEZ", "M2 1A2 3F4", S1Line(0x10), S1Line(0x20), "M6 101 3F2 2"});
        w.Click(w.Option(start));
        QCOMPARE(w.Selected(), QList<int>{start});
        PressOn(w.Option(start), static_cast<Qt::Key>(key));
        QCOMPARE(QApplication::focusWidget(), w.Option(reached));
        QCOMPARE(w.Selected(), QList<int>{reached});
        QCOMPARE(w.Highlighted(), QList<int>{reached});
        // Its click handling ran: the chart and the navigator follow.
        const QString caption = w.Option(reached)->text();
        QVERIFY2(w.ChartCaption().startsWith(caption + " "), qPrintable(w.ChartCaption()));
        QCOMPARE(w.form->Navigator().Maximum(), records);
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
