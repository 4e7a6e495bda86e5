// Cost of what one keystroke asks of the chart: two plots of the selected
// channel and the redraw. Consecutive iterations alternate between two passes
// that differ by one line, as typing does.
#include "plot_channel.h"

#include <kestivo/channel_map.h>
#include <kestivo/telemetry_state.h>

#include <QChartView>
#include <QGroupBox>
#include <QtTest>

#include <array>
#include <memory>

using kestivo::TelemetryState;
using kestivo::ui::ChartControl;

class ChartBench : public QObject {
    Q_OBJECT
private slots:
    void keystroke_data();
    void keystroke();
};

void ChartBench::keystroke_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("40 lines") << 40;
    QTest::newRow("32767 lines") << 32767;
}

void ChartBench::keystroke() {
    QFETCH(int, lines);
    std::array<std::unique_ptr<TelemetryState>, 2> passes;
    for (int p = 0; p < 2; ++p) {
        passes[p] = std::make_unique<TelemetryState>();
        passes[p]->S1Count = lines - p;
        passes[p]->SatelliteLabel = u"RU2VEZ (VEVID-E MOTHER)";
        for (int r = 1; r <= kestivo::TelemetryTable::kRecordCount; ++r)
            passes[p]->S1Table.Record(r).field[2] = (r * 37 % 101) * 0.0205 + p * (r == lines - p);
    }
    const kestivo::Channel& channel = kestivo::ChannelMap[kestivo::kDefaultChannel];
    const QString caption = QString::fromStdU16String(std::u16string(channel.caption));
    const QString unit = QString::fromStdU16String(std::u16string(channel.unit));

    QGroupBox frame;
    frame.resize(650, 290);
    auto* chart = new ChartControl(&frame);
    chart->setGeometry(8, 16, 634, 266);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto* view = chart->findChild<QChartView*>();

    int pass = 0;
    QBENCHMARK {
        const TelemetryState& state = *passes[pass];
        pass ^= 1;
        kestivo::ui::PlotChannel(*chart, frame, caption, unit, state, kestivo::kDefaultChannel);
        kestivo::ui::PlotChannel(*chart, frame, caption, unit, state, kestivo::kDefaultChannel);
        QCoreApplication::processEvents();
        view->viewport()->repaint();
    }
}

QTEST_MAIN(ChartBench)
#include "chart_bench.moc"
