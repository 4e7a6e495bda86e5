// Where each field of a telemetry line stands and how its raw value becomes
// the reported quantity. The decoder, the tests and the fuzzer read this table.
#pragma once

#include "kestivo/telemetry_state.h"

#include <array>
#include <cstdint>
#include <span>

namespace kestivo {

enum class Scaling : std::uint8_t {
    Raw,            // raw
    Rssi,           // raw * 5 / 256
    Gps,            // raw * 4.096 / 200
    DoubledVoltage, // raw * 5 / 256 * 2
    Current,        // raw * 5 / 256 * 50 / 33 * 1000
    Voltage,        // raw * 5 / 256
};

struct FieldSpec {
    int field;  // 0 to 3
    int start;  // character position in the normalised line, from 1
    int length; // 1 to 3 characters
    int maxRaw; // largest raw value the field can hold
    Scaling scaling;
};

// The fields that a line of this tag writes, field 0 first.
std::span<const FieldSpec> FieldsOf(Tag tag);

// The stored value for a raw reading. Formulas starting with raw * 5 take that
// product in integers, every later step in double, left to right.
double Scale(Scaling scaling, std::int32_t raw);

// The normalised line position where the tag's last field ends: a line of
// this tag is wholly read once it holds that many characters (8 for M2 and
// M4, 10 for S1 and S2, 9 for M6).
int FieldsEnd(Tag tag);

// Longest normalised line prefix that any field reaches (10 for S1/S2).
inline constexpr int kLongestFieldEnd = 10;

} // namespace kestivo
