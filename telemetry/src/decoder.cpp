#include "kestivo/decoder.h"

#include "kestivo/field_layout.h"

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

// The decoder needs only the start of a normalised line: the tag and fields
// end at position 10 and a call sign is 6 characters long. One unit more than
// that tells a longer line from a call sign.
constexpr int kKeep = kLongestFieldEnd + 1;

struct NormalisedPrefix {
    char16_t unit[kKeep];
    int length = 0; // normalised units kept, at most kKeep

    bool Equals(std::u16string_view text) const {
        return length == static_cast<int>(text.size()) &&
               std::u16string_view(unit, static_cast<std::size_t>(length)) == text;
    }
    // The field at 1-based start, cut short where the line ends.
    std::u16string_view Field(int start, int fieldLength) const {
        const int from = start - 1;
        if (from >= length)
            return {};
        const int to = from + fieldLength < length ? from + fieldLength : length;
        return {unit + from, static_cast<std::size_t>(to - from)};
    }
};

bool MatchTag(const NormalisedPrefix& line, Tag& tag) {
    if (line.length < 2)
        return false;
    const char16_t a = line.unit[0];
    const char16_t b = line.unit[1];
    // Compared in the order M2, S1, M4, S2, M6; the tags are distinct, so the
    // first match is the only one.
    if (a == u'M' && b == u'2')
        tag = Tag::M2;
    else if (a == u'S' && b == u'1')
        tag = Tag::S1;
    else if (a == u'M' && b == u'4')
        tag = Tag::M4;
    else if (a == u'S' && b == u'2')
        tag = Tag::S2;
    else if (a == u'M' && b == u'6')
        tag = Tag::M6;
    else
        return false;
    return true;
}

// Views made at compile time: a literal turned into a view at run time would
// have its length counted for every line.
constexpr std::u16string_view kMotherCallSign = u"RU2VEZ";
constexpr std::u16string_view kDaughterCallSign = u"DA2ROV";

void DecodeLine(TelemetryState& state, const NormalisedPrefix& line) {
    if (line.Equals(kMotherCallSign)) {
        state.SatelliteLabel = u"RU2VEZ (VEVID-E MOTHER)";
        return;
    }
    if (line.Equals(kDaughterCallSign)) {
        state.SatelliteLabel = u"DA2ROV (VEVID-E DAUGHTER)";
        return;
    }
    Tag tag;
    if (!MatchTag(line, tag))
        return;
    const int record = state.AppendRecord(tag);
    if (record == 0)
        return; // counted (or M6 full) but no record to store into
    TelemetryRecord& target = state.Table(tag).Record(record);
    for (const FieldSpec& entry : FieldsOf(tag)) {
        const std::int32_t raw = ReadHexField(line.Field(entry.start, entry.length));
        target.field[static_cast<std::size_t>(entry.field)] = Scale(entry.scaling, raw);
    }
}

} // namespace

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
        if (++digits > 8)
            return 0; // more than 32 bits: cannot be read
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

void DecodeTelemetryText(TelemetryState& state, std::u16string_view text) {
    state.Reset();
    if (text.empty())
        return; // an empty text has no lines at all

    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    NormalisedPrefix line;
    for (;;) {
        line.length = 0;
        // Normalise the start of the line until it has all the decoder needs.
        while (p != end && line.length < kKeep) {
            const char16_t c = *p;
            if (c == u'\r' && p + 1 != end && p[1] == u'\n')
                break;
            ++p;
            // Written in any case, kept unless a space: spaces stand anywhere,
            // and a branch on them would be mispredicted often.
            line.unit[line.length] = UpperUnit(c);
            line.length += c != u' ' ? 1 : 0;
        }
        // The rest of a long line only has to be walked to its end.
        while (p != end && !(*p == u'\r' && p + 1 != end && p[1] == u'\n'))
            ++p;
        DecodeLine(state, line);
        if (p == end)
            break;
        p += 2; // past CR LF; a text that ends here has an empty last line
    }
}

} // namespace kestivo
