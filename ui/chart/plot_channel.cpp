#include "kestivo/ui/plot_channel.h"

#include <kestivo/channel_map.h>
#include <kestivo/number_text.h>
#include <kestivo/record_count.h>

#include <QGroupBox>

#include <algorithm>
#include <cstdint>

namespace kestivo::ui {

QString ChartCaption(const QString& optionCaption, const QString& unitCaption,
                     const QString& satelliteLabel) {
    QString name = optionCaption;
    while (name.endsWith(u' '))
        name.chop(1);
    if (unitCaption.isEmpty())
        return name + QStringLiteral(" - ") + satelliteLabel;
    return name + QStringLiteral(" [") + unitCaption + QStringLiteral("] - ") + satelliteLabel;
}

void PlotChannel(ChartControl& chart, QGroupBox& frame, const QString& optionCaption,
                 const QString& unitCaption, const kestivo::TelemetryState& state, int channel) {
    // The caption comes first: it names the channel even when nothing is plotted.
    frame.setTitle(
        ChartCaption(optionCaption, unitCaption, QString::fromStdU16String(state.SatelliteLabel)));

    const kestivo::Channel* found = kestivo::FindChannel(channel);
    if (found == nullptr)
        return;

    chart.SetRowCount(kestivo::ClampCountTo16Bits(state.Count(found->table)));
    // The chart decides how many rows it holds; the loop follows it, and
    // stops at the last record the table can hold.
    const int rows = std::min<int>(chart.RowCount(), kestivo::TelemetryTable::kRecordCount);

    const std::u16string separator = chart.DecimalSeparator().toStdU16String();
    for (int i = 1; i <= rows; ++i) {
        chart.SetRow(static_cast<std::int16_t>(i));
        chart.SetColumn(1);
        const double value = kestivo::ChannelValue(state, *found, i);
        chart.SetData(QString::fromStdU16String(kestivo::PlainNumberText(value, separator)));
        chart.SetRowLabel(QString::number(i));
    }
}

} // namespace kestivo::ui
