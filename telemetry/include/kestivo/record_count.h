// A record count in the window's 16-bit counters (the navigator's maximum,
// the chart's row count): a count is never negative, and one past 32767
// stays at 32767.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kestivo {

constexpr std::int16_t ClampCountTo16Bits(std::int64_t count) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(count, 0, INT16_MAX));
}

} // namespace kestivo
