// The 17 displayed quantities and the table field each reads. The value
// panel, the chart, the start-up captions and kestivo-decode all use this map.
#pragma once

#include "kestivo/telemetry_state.h"

#include <array>
#include <optional>
#include <string_view>

namespace kestivo {

enum class ValueForm : std::uint8_t {
    PlainNumber, // 15 significant digits, no trailing zeros
    TwoDecimals, // "0.00", halves away from zero
    None,        // never written (channels outside the visible panel)
};

struct Channel {
    int number;                  // 0 to 16: index of Option1, Text1 and Label2
    std::u16string_view caption; // caption of Option1(number) after start-up
    std::u16string_view unit;    // text of Label2(number) after start-up ("" if none)
    Tag table;
    int field;
    ValueForm form;
    int column; // place in the panel, 1 to 3; 0 = outside the visible area
    int row;    // 1 to 5; 0 = outside the visible area
};

inline constexpr int kChannelCount = 17;
// Channel selected after every decode pass ("GPS Data Y").
inline constexpr int kDefaultChannel = 5;

extern const std::array<Channel, kChannelCount> ChannelMap;

// The channel of that number, or nothing outside 0 to 16.
const Channel* FindChannel(int number);

// The channel's value in record n (1 <= n <= 100).
double ChannelValue(const TelemetryState& state, const Channel& channel, int recordNumber);

} // namespace kestivo
