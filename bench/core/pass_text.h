// Generated pass texts for the decoder benchmarks.
#pragma once

#include <string>

namespace kestivo::bench {

// A text of `lines` lines joined by CR LF, mixed like a real pass: mostly
// telemetry lines of all five tags (spaced, compact or lower case), some call
// sign lines and some noise. The same count always gives the same text.
std::u16string PassText(int lines);

// PassText(lines), kept after its first use.
const std::u16string& CachedPassText(int lines);

} // namespace kestivo::bench
