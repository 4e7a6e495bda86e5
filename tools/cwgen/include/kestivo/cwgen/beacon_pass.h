// Random beacon passes: the text a VEVID-E satellite keys during a pass and
// the telemetry lines a perfect receiver reads from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestivo::cwgen {

struct BeaconPass {
    // One group per line: the call sign twice, "=", then tagged lines with
    // the call sign and "=" again every few lines, and the call sign and "+"
    // (AR) at the end. The keyer sends each line break as a word space.
    std::string text;
    // The call sign lines and tagged lines of `text`, in order: what the
    // program's line maker should give back from a perfect copy.
    std::vector<std::string> truth;
};

// A pass of `minLines` to `maxLines` telemetry lines (call sign lines
// included) of one satellite, hex fields random in the lengths of the field
// layout table. The same seed gives the same pass.
BeaconPass RandomBeaconPass(std::uint64_t seed, int minLines = 15, int maxLines = 25);

} // namespace kestivo::cwgen
