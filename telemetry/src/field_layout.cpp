/*
 * Describes where each tag's hex fields sit in a normalised line and how their raw values become
 * physical values. FieldsOf gives a tag's specs, FieldsEnd the last position they reach, and Scale
 * turns a raw integer into a double. Starts are 1-based, and positions 1 and 2 hold the tag.
 */
#include "kestivo/field_layout.h"

#include <algorithm>

namespace kestivo {

namespace {
constexpr FieldSpec kM2Fields[] = {
    {0, 3, 3, 4095, Scaling::Raw},
    {1, 6, 3, 4095, Scaling::Raw},
};
constexpr FieldSpec kS1Fields[] = {
    {0, 3, 2, 255, Scaling::Rssi},
    {1, 5, 2, 255, Scaling::Gps},
    {2, 7, 2, 255, Scaling::Gps},
    {3, 9, 2, 255, Scaling::Gps},
};
constexpr FieldSpec kS2Fields[] = {
    {0, 3, 2, 255, Scaling::DoubledVoltage},
    {1, 5, 2, 255, Scaling::Current},
    {2, 7, 2, 255, Scaling::DoubledVoltage},
    {3, 9, 2, 255, Scaling::Voltage},
};
constexpr FieldSpec kM6Fields[] = {
    {0, 3, 3, 4095, Scaling::Raw},
    {1, 6, 3, 4095, Scaling::Raw},
    {2, 9, 1, 15, Scaling::Raw},
};
} // namespace

std::span<const FieldSpec> FieldsOf(Tag tag) {
    switch (tag) {
    case Tag::M2:
    case Tag::M4: // M4 lines share the M2 layout
        return kM2Fields;
    case Tag::S1:
        return kS1Fields;
    case Tag::S2:
        return kS2Fields;
    case Tag::M6:
        // M6 leaves the switch so that any value outside the enum also gets the M6 layout.
        break;
    }
    return kM6Fields;
}

// The last character a tag's fields reach, counting the two tag characters: M2 gives 8, S1 and S2
// give 10, M6 gives 9.
int FieldsEnd(Tag tag) {
    int end = 0;
    for (const FieldSpec& entry : FieldsOf(tag))
        end = std::max(end, entry.start + entry.length - 1);
    return end;
}

// Examples: Rssi raw 128 gives 640 / 256 = 2.5; Gps raw 200 gives 4.096; Current raw 33 gives 165
// / 256 * 50 / 33 * 1000 = 976.5625.
double Scale(Scaling scaling, std::int32_t raw) {
    switch (scaling) {
    case Scaling::Raw:
        return static_cast<double>(raw);
    case Scaling::Rssi:
    case Scaling::Voltage:
        return static_cast<double>(raw * 5) / 256;
    case Scaling::Gps:
        return static_cast<double>(raw) * 4.096 / 200;
    case Scaling::DoubledVoltage:
        return static_cast<double>(raw * 5) / 256 * 2;
    case Scaling::Current:
        return static_cast<double>(raw * 5) / 256 * 50 / 33 * 1000;
    }
    // Reached only for a value outside the enum.
    return 0;
}

} // namespace kestivo
