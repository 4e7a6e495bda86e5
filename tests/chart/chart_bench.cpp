// Cost of what one keystroke asks of the chart: two plots of the selected
// channel, then the event loop turn that rebuilds and redraws the chart.
// Consecutive iterations alternate between two passes, as typing does: either
// the last line's value changes, or a line is added (the row count changes).
#include "kestivo/ui/plot_channel.h"

#include <kestivo/channel_map.h>
#include <kestivo/telemetry_state.h>

#include <QChartView>
#include <QGroupBox>
#include <QtTest>

#include <algorithm>
#include <array>
#include <memory>

using kestivo::TelemetryState;
using kestivo::ui::ChartControl;

namespace {

// Counts the paints of the chart, to be sure each iteration draws.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class ChartBench : public QObject {
    Q_OBJECT
private slots:
    void keystroke_data();
    void keystroke();
};

void ChartBench::keystroke_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("lineAdded");
    QTest::newRow("40 lines, value edited") << 40 << false;
    QTest::newRow("40 lines, line added") << 40 << true;
    QTest::newRow("32767 lines, value edited") << 32767 << false;
    QTest::newRow("32767 lines, line added") << 32767 << true;
}

void ChartBench::keystroke() {
    QFETCH(int, lines);
    QFETCH(bool, lineAdded);
    std::array<std::unique_ptr<TelemetryState>, 2> passes;
    for (int p = 0; p < 2; ++p) {
        auto& state = passes[p];
        state = std::make_unique<TelemetryState>();
        state->S1Count = lineAdded ? lines - p : lines;
        state->SatelliteLabel = u"RU2VEZ (VEVID-E MOTHER)";
        for (int r = 1; r <= kestivo::TelemetryTable::kRecordCount; ++r)
            state->S1Table.Record(r).field[2] = 3 + (r * 37 % 11) * 0.137;
        // The record being typed: its value differs between the two passes.
        const int last = std::min(state->S1Count, kestivo::TelemetryTable::kRecordCount);
        state->S1Table.Record(last).field[2] = 3.5 + p * 0.02;
    }
    const kestivo::Channel& channel = kestivo::ChannelMap[kestivo::kDefaultChannel];
    const QString caption = QString::fromStdU16String(std::u16string(channel.caption));
    const QString unit = QString::fromStdU16String(std::u16string(channel.unit));

    // About the chart's place in the main window.
    QGroupBox frame;
    frame.resize(650, 290);
    auto* chart = new ChartControl(&frame);
    chart->setGeometry(8, 16, 634, 266);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto* view = chart->findChild<QChartView*>()->viewport();
    PaintCounter counter;
    view->installEventFilter(&counter);

    int pass = 0;
    int iterations = 0;
    QBENCHMARK {
        const TelemetryState& state = *passes[pass];
        pass ^= 1;
        ++iterations;
        kestivo::ui::PlotChannel(*chart, frame, caption, unit, state, kestivo::kDefaultChannel);
        kestivo::ui::PlotChannel(*chart, frame, caption, unit, state, kestivo::kDefaultChannel);
        const int paintsBefore = counter.paints;
        QCoreApplication::processEvents();
        // The window's update request may come on a timer of its own, so the
        // turn above need not have drawn; then draw now, as the next frame would.
        if (counter.paints == paintsBefore)
            view->repaint();
    }
    QVERIFY(counter.paints >= iterations);
}

QTEST_MAIN(ChartBench)
#include "chart_bench.moc"
