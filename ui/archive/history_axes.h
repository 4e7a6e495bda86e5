// The History chart's axes as pure functions: which ticks a time range and a
// value range get, and what their labels say. Time ticks lie at round UTC
// instants (whole minutes, hours, days, Mondays, months, years) and their
// labels are UTC; value ticks at round steps (1, 2 or 5 times a power of ten)
// on an axis that never leaves the range the channel's field can hold.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace kestivo {
struct Channel;
}

namespace kestivo::ui {

struct TimeTick {
    qint64 utcMs = 0; // milliseconds since the epoch, UTC
    QString label;
};

struct TimeTicks {
    qint64 fromMs = 0; // the axis range: the data with a little room either side
    qint64 toMs = 0;
    std::vector<TimeTick> ticks;
};

// An axis range around `fromMs` to `toMs` (UTC milliseconds) and at most
// `maxTicks` (at least 2) ticks at round UTC instants within it, as many as
// the steps allow: the shortest step that keeps to maxTicks. Labels name
// the date and time of their tick as far as the step needs: "12-11 06:00"
// for steps under a day, "2026-12-11" for days and weeks, "2026-12" for
// months, "2026" for years. Labels are unique.
TimeTicks ChooseTimeTicks(qint64 fromMs, qint64 toMs, int maxTicks);

struct ValueTicks {
    double min = 0;
    double max = 1;
    double step = 1;
    int decimals = 0; // enough to tell the ticks apart, no more
};

// Round ticks, at most `maxTicks` (at least 2), around the data from `low`
// to `high`, with the axis kept within `floor` to `ceiling` (what the
// quantity can be at all). Equal ends are widened.
ValueTicks ChooseValueTicks(double low, double high, double floor, double ceiling, int maxTicks);

// The smallest and largest value channel `channel` can take: its field's
// scaling applied to the field's smallest and largest raw value.
struct ValueLimits {
    double low = 0;
    double high = 0;
};
ValueLimits ChannelLimits(const Channel& channel);

// The channel's name in the History window: caption and unit, and the
// table's field when another channel has the same caption ("Satellite Time,
// M2 field 0").
QString HistoryChannelTitle(const Channel& channel);

// The value as the value panel writes it for this channel (two decimals or
// the plain number), with its unit.
QString ChannelValueText(const Channel& channel, double value);

} // namespace kestivo::ui
