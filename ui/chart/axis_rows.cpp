/*
 * Lays out the chart's axes: a 1-2-5 label step and rounded end for the row axis, and a padded,
 * step-aligned span for the value axis.
 */
#include "axis_rows.h"

#include <algorithm>
#include <cmath>

namespace kestivo::ui {

int AxisLabelStep(int rows) {
    // For 30 rows: 30/1 = 30 and 30/2 = 15 exceed 12, but 30/5 = 6 does not, so the step is 5.
    // RowAxisEnd then gives 30, and for 31 rows gives 35.
    for (long long power = 1;; power *= 10) {
        for (const int mantissa : {1, 2, 5}) {
            const long long step = mantissa * power;
            if (rows / step <= kMaxRowAxisLabels)
                return static_cast<int>(step);
        }
    }
}

int RowAxisEnd(int rows) {
    const int step = AxisLabelStep(rows);
    return (rows + step - 1) / step * step;
}

ValueAxisSpan ValueAxisRange(double low, double high) {
    double room = 0;
    // A single value gets room of its own: low = high = 3 gives room 1, so the axis runs from 2 to
    // 4.
    if (high > low)
        room = (high - low) * 0.05;
    else
        room = std::abs(low) < 10 ? 1.0 : std::abs(low) * 0.1;
    double from = low - room;
    double to = high + room;
    // Data that stay on one side of zero keep their axis there too.
    if (high > low && low >= 0 && from < 0)
        from = 0;
    if (high > low && high <= 0 && to > 0)
        to = 0;

    // About five intervals, each a 1-2-5 step.
    const double rough = (to - from) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (const double mantissa : {1.0, 2.0, 5.0}) {
        if (mantissa * power >= rough) {
            step = mantissa * power;
            break;
        }
    }
    ValueAxisSpan span;
    span.low = std::floor(from / step) * step;
    span.high = std::ceil(to / step) * step;
    span.ticks = static_cast<int>(std::lround((span.high - span.low) / step)) + 1;
    // The small epsilon keeps log10 of an exact power of ten, slightly under its whole value in
    // floating point, from flooring one too low.
    span.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return span;
}

} // namespace kestivo::ui
