// How the chart lays out its axes: which rows get a label on the row axis and
// what span the value axis covers. Kept apart from Qt Charts so it can be
// checked on its own.
#pragma once

#include <utility>

namespace kestivo::ui {

// At most this many labels besides row 1 stand on the row axis.
inline constexpr int kMaxRowAxisLabels = 12;

// The distance between labelled rows for a chart of that many rows: the
// smallest 1, 2 or 5 times a power of ten that keeps the labels within
// kMaxRowAxisLabels. Row 1 and every multiple of the step are labelled.
int AxisLabelStep(int rows);

// The span of the value axis for data between low and high (before Qt's
// rounding to nice numbers): a little room around the data, and a span of
// its own around a single value.
std::pair<double, double> ValueAxisRange(double low, double high);

} // namespace kestivo::ui
