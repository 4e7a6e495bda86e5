/*
 * Reads hex field text into integers, and decodes a whole text at once through a
 * TelemetryStreamDecoder.
 */
#include "kestivo/decoder.h"

#include "kestivo/stream_decoder.h"

#include <cstdint>

namespace kestivo {

namespace {

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

// An optional 0x or &H prefix in any case is skipped, and reading stops at the first non-hex unit:
// "0x1F" gives 31, "" or "zz" give 0.
std::int32_t ReadHexField(std::u16string_view text) {
    if (text.size() >= 2) {
        const char16_t a = UpperUnit(text[0]);
        const char16_t b = UpperUnit(text[1]);
        if ((a == u'0' && b == u'X') || (a == u'&' && b == u'H'))
            text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    int digits = 0;
    for (char16_t c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            break;
        if (value == 0 && digit == 0)
            continue; // leading zeros do not count against the width
        // Leading zeros are skipped first, so "000000001" is still read as 1.
        if (++digits > 8)
            return 0; // more than 32 bits: cannot be read
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Eight digits above 7FFFFFFF come out negative: "FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(value);
}

void DecodeTelemetryText(TelemetryState& state, std::u16string_view text) {
    TelemetryStreamDecoder decoder(state);
    decoder.Feed(text);
    // Without Finish, a last line with no break after it would never be decoded.
    decoder.Finish();
}

} // namespace kestivo
