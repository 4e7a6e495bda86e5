// An independent, deliberately plain second decoder that tells whether a
// decoded state is exactly what a text must give. The fuzzer and the
// random-text tests share it.
#pragma once

#include "kestivo/telemetry_state.h"

#include <string>
#include <string_view>

namespace kestivo::fuzz {

// Empty when `state` is what one decode pass over `text` must leave; otherwise
// a one-line description of the first fault found. Checks: each count equals
// the number of lines of its tag (M6 stopping at 32767); the label names the
// last call sign line; records 1 to the smaller of count and 100 hold the
// fields of those lines, each within its scaled range; every other field of
// every record is 0.
std::string CheckDecodeInvariants(const TelemetryState& state, std::u16string_view text);

} // namespace kestivo::fuzz
