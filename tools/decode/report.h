// The readable report of kestivo-decode: satellite, line counts and the kept
// records of each table under the captions and units of the window.
#pragma once

#include "kestivo/telemetry_state.h"

#include <string>

namespace kestivo::decode {

// UTF-8, each line ending in LF.
std::string FormatReport(const TelemetryState& state);

} // namespace kestivo::decode
