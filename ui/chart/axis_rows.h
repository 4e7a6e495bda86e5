// How the chart lays out its axes: which rows get a label on the row axis and
// what span the value axis covers. Kept apart from Qt Charts so it can be
// checked on its own.
#pragma once

namespace kestivo::ui {

// At most this many labels besides row 1 stand on the row axis.
inline constexpr int kMaxRowAxisLabels = 12;

// The distance between labelled rows for a chart of that many rows: the
// smallest 1, 2 or 5 times a power of ten that keeps the labels within
// kMaxRowAxisLabels. Row 1 and every multiple of the step are labelled.
int AxisLabelStep(int rows);

// Where the row axis ends: the row count rounded up to a whole step, so that
// a line more or less mostly keeps the axis as it is.
int RowAxisEnd(int rows);

// The value axis: from low to high with ticks marks in all, labelled with
// decimals digits after the separator (enough to tell the ticks apart).
struct ValueAxisSpan {
    double low = 0;
    double high = 1;
    int ticks = 2;
    int decimals = 0;
    bool operator==(const ValueAxisSpan&) const = default;
};

// The span of the value axis for data between low and high: a little room
// around the data (and a span of its own around a single value), not across
// zero for data on one side of it, widened to whole steps of 1, 2 or 5 times
// a power of ten, about six ticks. Small changes of the data mostly keep the
// same span, so the axis need not be laid out again.
ValueAxisSpan ValueAxisRange(double low, double high);

} // namespace kestivo::ui
