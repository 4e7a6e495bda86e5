#include "axis_rows.h"

#include <cmath>

namespace kestivo::ui {

int AxisLabelStep(int rows) {
    for (long long power = 1;; power *= 10) {
        for (const int mantissa : {1, 2, 5}) {
            const long long step = mantissa * power;
            if (rows / step <= kMaxRowAxisLabels)
                return static_cast<int>(step);
        }
    }
}

std::pair<double, double> ValueAxisRange(double low, double high) {
    if (high > low) {
        const double room = (high - low) * 0.05;
        return {low - room, high + room};
    }
    const double room = std::abs(low) < 10 ? 1.0 : std::abs(low) * 0.1;
    return {low - room, low + room};
}

} // namespace kestivo::ui
