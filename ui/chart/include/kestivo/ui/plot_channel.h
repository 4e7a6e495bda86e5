// Plots one channel over every record of its table into the chart and
// captions the chart's frame with the channel, its unit and the satellite.
#pragma once

#include "kestivo/ui/chart_control.h"

#include <kestivo/telemetry_state.h>

#include <QString>

class QGroupBox;

namespace kestivo::ui {

// The frame caption for a channel: the option caption without its trailing
// spaces, " [unit]" when the unit is not empty, then " - " and the label.
QString ChartCaption(const QString& optionCaption, const QString& unitCaption,
                     const QString& satelliteLabel);

// Sets the frame's title first, then, for a channel 0 to 16, sets the chart's
// row count to the count of the channel's table (a count above 32767 taken
// as 32767), reads the row count back and writes rows 1 up to that number:
// the channel's value in that record as plain number text with the chart's
// decimal separator, and the row number as the row label. Rows above 100 have
// no record behind them and are left without a point and with an empty label.
// A channel outside 0 to 16 leaves the chart untouched.
void PlotChannel(ChartControl& chart, QGroupBox& frame, const QString& optionCaption,
                 const QString& unitCaption, const kestivo::TelemetryState& state, int channel);

} // namespace kestivo::ui
