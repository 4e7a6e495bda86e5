/*
 * Works out from the text alone what the telemetry decode must leave in a TelemetryState, and
 * compares the result with the state. ExpectedState splits the text at CR LF pairs. ExpectLine
 * upper-cases each line and removes its spaces. A call sign line sets the label, and a tagged line
 * is counted and fills its record from the tag's field layout through ReferenceHex and Scale.
 * CheckDecodeInvariants then compares the label, each tag's count and each field of each record,
 * and reports the first difference as text.
 */
#include "invariants.h"

#include "kestivo/decoder.h"
#include "kestivo/field_layout.h"

#include <array>
#include <cstdint>
#include <sstream>

namespace kestivo::fuzz {

namespace {

constexpr std::u16string_view kMotherLabel = u"RU2VEZ (VEVID-E MOTHER)";
constexpr std::u16string_view kDaughterLabel = u"DA2ROV (VEVID-E DAUGHTER)";

// The reference reading of a field: an optional "0X" or "&H", then the
// digits 0-9 and A-F of an already upper-cased field.
std::int32_t ReferenceHex(std::u16string_view field) {
    // Only upper-case prefixes are tested, because the field is already upper-cased.
    if (field.size() >= 2 &&
        ((field[0] == u'0' && field[1] == u'X') || (field[0] == u'&' && field[1] == u'H')))
        field.remove_prefix(2);
    std::int32_t value = 0;
    for (char16_t c : field) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        // Reading stops at the first unit that is not a hex digit: "1G2" reads as 1, and an empty
        // field or a lone "0X" reads as 0.
        if (digit < 0)
            break;
        // "&H1F" gives 1 * 16 + 15 = 31.
        value = value * 16 + digit;
    }
    return value;
}

// The first tag in kAllTags whose two-letter name matches the line's first two units wins.
bool TagOf(std::u16string_view line, Tag& tag) {
    if (line.size() < 2)
        return false;
    const std::u16string_view head = line.substr(0, 2);
    for (Tag t : kAllTags) {
        const char* name = TagName(t);
        if (head[0] == static_cast<char16_t>(name[0]) &&
            head[1] == static_cast<char16_t>(name[1])) {
            tag = t;
            return true;
        }
    }
    return false;
}

struct Expected {
    std::array<std::int64_t, kTagCount> counts{};
    std::u16string label;
    std::array<std::array<TelemetryRecord, TelemetryTable::kRecordCount>, kTagCount> records{};
};

void ExpectLine(Expected& expected, std::u16string_view line) {
    std::u16string normalised;
    for (char16_t c : line) {
        const char16_t upper = UpperUnit(c);
        // Spaces are dropped everywhere in the line, so " ru 2vez " still counts as a call sign
        // line.
        if (upper != u' ')
            normalised += upper;
    }
    // A later call sign line replaces an earlier label, so the label follows the last one.
    if (normalised == u"RU2VEZ")
        expected.label = kMotherLabel;
    if (normalised == u"DA2ROV")
        expected.label = kDaughterLabel;
    Tag tag;
    if (!TagOf(normalised, tag))
        return;
    const auto t = static_cast<std::size_t>(tag);
    // Once M6 reaches kM6CountLimit, further M6 lines are neither counted nor stored.
    if (tag == Tag::M6 && expected.counts[t] == TelemetryState::kM6CountLimit)
        return;
    const std::int64_t count = ++expected.counts[t];
    // Lines past kRecordCount still raise the count but fill no record.
    if (count > TelemetryTable::kRecordCount)
        return;
    TelemetryRecord& record = expected.records[t][static_cast<std::size_t>(count - 1)];
    for (const FieldSpec& entry : FieldsOf(tag)) {
        // entry.start counts from 1. A start past the line's end gives an empty field, which reads
        // as 0 before scaling; substr cuts the length at the line's end.
        const auto from = static_cast<std::size_t>(entry.start - 1);
        const std::u16string_view field =
            from < normalised.size() ? std::u16string_view(normalised)
                                           .substr(from, static_cast<std::size_t>(entry.length))
                                     : std::u16string_view();
        record.field[static_cast<std::size_t>(entry.field)] =
            Scale(entry.scaling, ReferenceHex(field));
    }
}

Expected ExpectedState(std::u16string_view text) {
    Expected expected;
    // Non-empty text without CR LF is one line. A trailing CR LF adds an empty last line, which
    // matches no tag.
    if (text.empty())
        return expected; // no lines at all
    for (;;) {
        // A lone CR or LF stays inside its line.
        const std::size_t pair = text.find(u"\r\n");
        ExpectLine(expected, text.substr(0, pair));
        if (pair == std::u16string_view::npos)
            break;
        text.remove_prefix(pair + 2);
    }
    return expected;
}

// The entry of each field the tag writes; null for fields it never writes.
std::array<const FieldSpec*, 4> SpecsOf(Tag tag) {
    // Slots stay null for fields the tag never writes.
    std::array<const FieldSpec*, 4> entries{};
    for (const FieldSpec& entry : FieldsOf(tag))
        entries[static_cast<std::size_t>(entry.field)] = &entry;
    return entries;
}

} // namespace

std::string CheckDecodeInvariants(const TelemetryState& state, std::u16string_view text) {
    const Expected expected = ExpectedState(text);

    if (state.SatelliteLabel != u"" && state.SatelliteLabel != kMotherLabel &&
        state.SatelliteLabel != kDaughterLabel)
        return "the satellite label is none of the three allowed texts";
    if (state.SatelliteLabel != expected.label)
        return "the satellite label does not name the last call sign line";

    for (Tag tag : kAllTags) {
        const auto t = static_cast<std::size_t>(tag);
        if (state.Count(tag) != expected.counts[t]) {
            std::ostringstream fault;
            fault << TagName(tag) << " count is " << state.Count(tag) << ", the text has "
                  << expected.counts[t] << " lines of the tag";
            return fault.str();
        }
        const int stored = state.StoredRecords(tag);
        const std::array<const FieldSpec*, 4> entries = SpecsOf(tag);
        for (int n = 1; n <= TelemetryTable::kRecordCount; ++n) {
            const TelemetryRecord& record = state.Table(tag).Record(n);
            const TelemetryRecord& want = expected.records[t][static_cast<std::size_t>(n - 1)];
            for (std::size_t f = 0; f < 4; ++f) {
                const double value = record.field[f];
                const FieldSpec* entry = entries[f];
                // A field counts as written only if the tag has an entry for it and record n lies
                // within the stored records.
                const bool written = entry != nullptr && n <= stored;
                // Only written fields are held to the range 0 to the scaled maxRaw.
                const bool inRange =
                    !written || (value >= 0 && value <= Scale(entry->scaling, entry->maxRaw));
                // The value must equal the expected one. Unwritten fields must therefore keep the
                // value of a value-initialised record.
                if (value == want.field[f] && inRange)
                    continue;
                std::ostringstream fault;
                fault << TagName(tag) << " record " << n << " field " << f << " is " << value;
                if (!written)
                    fault << " but nothing may be written there";
                else if (!inRange)
                    fault << ", outside 0 to " << Scale(entry->scaling, entry->maxRaw);
                else
                    fault << ", the line gives " << want.field[f];
                return fault.str();
            }
        }
    }
    // An empty string means every check held.
    return {};
}

} // namespace kestivo::fuzz
