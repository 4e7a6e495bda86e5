// The decode pass over the operator's text.
#pragma once

#include "kestivo/telemetry_state.h"

#include <cstdint>
#include <string_view>

namespace kestivo {

// Decodes the whole text into the state. Lines end at each CR LF pair only; a
// lone CR or LF is an ordinary character of its line. Each pass starts from
// the state of program start, so the tables hold exactly the current text.
// TelemetryStreamDecoder (stream_decoder.h) is the same pass over a text that
// arrives in pieces.
void DecodeTelemetryText(TelemetryState& state, std::u16string_view text);

// Reads a hexadecimal field: an optional "0X" or "&H" prefix (either case),
// then the digits up to the first non-digit; 0 when there are none. Runs of
// up to 8 digits read as a 32-bit pattern ("FFFFFFFF" is -1); longer runs
// cannot be read and give 0.
std::int32_t ReadHexField(std::u16string_view text);

// Upper-cases one UTF-16 unit the way the decoder does. Only the mappings
// that can produce a character the decoder compares matter: a-z, and the two
// non-ASCII letters whose capitals are ASCII (dotless i, long s).
constexpr char16_t UpperUnit(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - (u'a' - u'A'));
    if (c == u'\u0131')
        return u'I';
    if (c == u'\u017F')
        return u'S';
    return c;
}

} // namespace kestivo
