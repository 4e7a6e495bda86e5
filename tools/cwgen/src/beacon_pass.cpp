#include "kestivo/cwgen/beacon_pass.h"

#include "kestivo/field_layout.h"

#include <algorithm>
#include <random>

namespace kestivo::cwgen {

namespace {

// The tags in the order the beacon cycles through them, S1 most often, as
// in a received pass.
constexpr Tag kFrame[] = {Tag::M2, Tag::S1, Tag::S1, Tag::M4, Tag::S2, Tag::S1, Tag::M6};

std::string TelemetryLine(Tag tag, std::mt19937_64& random) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = TagName(tag);
    for (const FieldSpec& field : FieldsOf(tag)) {
        line += ' ';
        for (int i = 0; i < field.length; ++i)
            line += kHex[random() % 16];
    }
    return line;
}

} // namespace

BeaconPass RandomBeaconPass(std::uint64_t seed, int minLines, int maxLines) {
    std::mt19937_64 random(seed);
    const std::string call = random() % 2 ? "RU2VEZ" : "DA2ROV";
    const int total =
        minLines +
        static_cast<int>(random() % static_cast<unsigned>(std::max(1, maxLines - minLines + 1)));
    BeaconPass pass;
    auto add = [&](const std::string& line, bool telemetry) {
        pass.text += line;
        pass.text += '\n';
        if (telemetry)
            pass.truth.push_back(line);
    };
    // Opening: the call sign twice and a break; the closing call sign and AR
    // take the last line.
    add(call, true);
    add(call, true);
    add("=", false);
    std::size_t frame = random() % std::size(kFrame);
    int sinceCall = 0;
    while (static_cast<int>(pass.truth.size()) < total - 1) {
        if (sinceCall >= 8 && static_cast<int>(pass.truth.size()) < total - 2) {
            add(call, true);
            add("=", false);
            sinceCall = 0;
            continue;
        }
        add(TelemetryLine(kFrame[frame], random), true);
        frame = (frame + 1) % std::size(kFrame);
        ++sinceCall;
    }
    add(call, true);
    add("+", false);
    return pass;
}

} // namespace kestivo::cwgen
