#include "kestivo/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestivo {
namespace {

std::u16string Lines(std::initializer_list<std::u16string_view> lines) {
    std::u16string text;
    bool first = true;
    for (auto line : lines) {
        if (!first)
            text += u"\r\n";
        text += line;
        first = false;
    }
    return text;
}

struct Expected {
    Tag tag;
    int record;
    std::array<double, 4> fields;
};

struct DecodeCase {
    const char* name;
    std::u16string text;
    std::array<int, 5> counts; // M2, S1, M4, S2, M6
    std::vector<Expected> records;
    std::u16string label;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, FillsTablesCountsAndLabel) {
    const DecodeCase& c = GetParam();
    TelemetryState state;
    DecodeTelemetryText(state, c.text);
    for (int i = 0; i < kTagCount; ++i)
        EXPECT_EQ(state.Count(kAllTags[i]), c.counts[i]) << TagName(kAllTags[i]);
    for (const Expected& e : c.records)
        for (int f = 0; f < 4; ++f)
            EXPECT_DOUBLE_EQ(state.Table(e.tag).Record(e.record).field[f], e.fields[f])
                << TagName(e.tag) << " record " << e.record << " field " << f;
    EXPECT_EQ(state.SatelliteLabel, c.label);
}

const std::u16string kMother = u"RU2VEZ (VEVID-E MOTHER)";
const std::u16string kDaughter = u"DA2ROV (VEVID-E DAUGHTER)";

INSTANTIATE_TEST_SUITE_P(
    Examples, DecodeTable,
    ::testing::Values(
        // The worked examples, one text.
        DecodeCase{"worked_examples",
                   Lines({u"M2 1A2 3F4", u"S1 80 40 C0 FF", u"m4 003 01f", u"S2 9A 21 8C D2",
                          u"M6 000 012 3", u"jj2 ypl"}),
                   {1, 1, 1, 1, 1},
                   {{Tag::M2, 1, {418, 1012, 0, 0}},
                    {Tag::S1, 1, {2.5, 1.31072, 3.93216, 5.2224}},
                    {Tag::M4, 1, {3, 31, 0, 0}},
                    {Tag::S2, 1, {6.015625, 976.5625, 5.46875, 4.1015625}},
                    {Tag::M6, 1, {0, 18, 3, 0}}},
                   u""},
        DecodeCase{"empty_text", u"", {0, 0, 0, 0, 0}, {}, u""},
        DecodeCase{"crlf_splits",
                   Lines({u"M21A23F4", u"S18040C0FF"}),
                   {1, 1, 0, 0, 0},
                   {{Tag::M2, 1, {418, 1012, 0, 0}}, {Tag::S1, 1, {2.5, 1.31072, 3.93216, 5.2224}}},
                   u""},
        // A bare LF (or CR) is an ordinary character: one M2 line, read to its field end.
        DecodeCase{"bare_lf_is_no_break",
                   u"M21A23F4\nS18040C0FF",
                   {1, 0, 0, 0, 0},
                   {{Tag::M2, 1, {418, 1012, 0, 0}}},
                   u""},
        DecodeCase{"bare_cr_is_no_break",
                   u"M21A23F4\rS18040C0FF",
                   {1, 0, 0, 0, 0},
                   {{Tag::M2, 1, {418, 1012, 0, 0}}},
                   u""},
        DecodeCase{"lf_cr_is_no_break", u"M21A23F4\n\rS18040C0FF", {1, 0, 0, 0, 0}, {}, u""},
        DecodeCase{"spaces_anywhere",
                   u"M 2 1A 23F 4",
                   {1, 0, 0, 0, 0},
                   {{Tag::M2, 1, {418, 1012, 0, 0}}},
                   u""},
        // A tab stays and shifts the fields behind it by one.
        DecodeCase{"tab_shifts_fields",
                   u"M2\t1A23F4",
                   {1, 0, 0, 0, 0},
                   {{Tag::M2, 1, {0, 0x23F, 0, 0}}},
                   u""},
        DecodeCase{"call_sign_with_more_text", u"RU2VEZ DE", {0, 0, 0, 0, 0}, {}, u""},
        DecodeCase{"lower_case_call_sign", u"ru2vez", {0, 0, 0, 0, 0}, {}, kMother},
        DecodeCase{"last_call_sign_wins",
                   Lines({u"RU2VEZ", u"M2 001 002", u"DA2ROV", u"M2 003 004"}),
                   {2, 0, 0, 0, 0},
                   {{Tag::M2, 1, {1, 2, 0, 0}}, {Tag::M2, 2, {3, 4, 0, 0}}},
                   kDaughter},
        DecodeCase{
            "daughter_then_mother", Lines({u"DA2ROV", u"RU2VEZ"}), {0, 0, 0, 0, 0}, {}, kMother},
        DecodeCase{"short_lines_still_append",
                   Lines({u"M2", u"S1 80"}),
                   {1, 1, 0, 0, 0},
                   {{Tag::M2, 1, {0, 0, 0, 0}}, {Tag::S1, 1, {2.5, 0, 0, 0}}},
                   u""},
        DecodeCase{"prefixes",
                   Lines({u"M2 0X5 010", u"M2&H1ABC"}),
                   {2, 0, 0, 0, 0},
                   {{Tag::M2, 1, {5, 16, 0, 0}}, {Tag::M2, 2, {1, 2748, 0, 0}}},
                   u""},
        DecodeCase{"characters_after_last_field",
                   u"M21A23F4FFFF",
                   {1, 0, 0, 0, 0},
                   {{Tag::M2, 1, {418, 1012, 0, 0}}},
                   u""},
        DecodeCase{
            "no_tag", Lines({u"M1 123", u"S3 12", u"XX", u"", u"M"}), {0, 0, 0, 0, 0}, {}, u""},
        DecodeCase{"non_hex_characters",
                   Lines({u"M2 1G2 G12"}),
                   {1, 0, 0, 0, 0},
                   {{Tag::M2, 1, {1, 0, 0, 0}}},
                   u""},
        DecodeCase{"trailing_crlf_changes_nothing",
                   u"M21A23F4\r\n",
                   {1, 0, 0, 0, 0},
                   {{Tag::M2, 1, {418, 1012, 0, 0}}},
                   u""},
        // Long s and dotless i upper-case to ASCII letters, as in Unicode.
        DecodeCase{"non_ascii_capitals",
                   u"\u017F1 80",
                   {0, 1, 0, 0, 0},
                   {{Tag::S1, 1, {2.5, 0, 0, 0}}},
                   u""},
        DecodeCase{"full_ranges",
                   Lines({u"S1FFFFFFFF", u"S2FFFFFFFF", u"M6FFFFFFF"}),
                   {0, 1, 0, 1, 1},
                   {{Tag::S1,
                     1,
                     {255.0 * 5 / 256, 255 * 4.096 / 200, 255 * 4.096 / 200, 255 * 4.096 / 200}},
                    {Tag::S2,
                     1,
                     {255.0 * 5 / 256 * 2, 255.0 * 5 / 256 * 50 / 33 * 1000, 255.0 * 5 / 256 * 2,
                      255.0 * 5 / 256}},
                    {Tag::M6, 1, {4095, 4095, 15, 0}}},
                   u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decoder, WorkedExampleValuesAreExact) {
    // The stored doubles are the formulas evaluated left to right, not rounded.
    TelemetryState state;
    DecodeTelemetryText(state, u"S29A218CD2\r\nS1 80 40 C0 FF");
    EXPECT_EQ(state.S2Table.Record(1).field[1], 976.5625);
    EXPECT_EQ(state.S1Table.Record(1).field[1], 64 * 4.096 / 200);
    EXPECT_EQ(state.S1Table.Record(1).field[0], 2.5);
}

TEST(Decoder, LinesBeyondTheHundredthAreCountedNotStored) {
    std::u16string text;
    for (int i = 1; i <= 150; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "S1%02X\r\n", i);
        for (const char* p = line; *p; ++p)
            text.push_back(static_cast<char16_t>(*p));
    }
    TelemetryState state;
    DecodeTelemetryText(state, text);
    EXPECT_EQ(state.S1Count, 150);
    EXPECT_EQ(state.StoredRecords(Tag::S1), 100);
    EXPECT_EQ(state.S1Table.Record(1).field[0], 1 * 5.0 / 256);
    EXPECT_EQ(state.S1Table.Record(100).field[0], 100 * 5.0 / 256);
}

TEST(Decoder, M6CountStopsAt32767) {
    std::u16string text;
    for (int i = 0; i < 32769; ++i)
        text += u"M6 001 002 3\r\n";
    TelemetryState state;
    DecodeTelemetryText(state, text);
    EXPECT_EQ(state.M6Count, 32767);
}

TEST(Decoder, LinesPastTheSixteenBitIndexDecode) {
    std::u16string text;
    for (int i = 0; i < 70000; ++i)
        text += u"M4 001 002\r\n";
    text += u"DA2ROV";
    TelemetryState state;
    DecodeTelemetryText(state, text);
    EXPECT_EQ(state.M4Count, 70000);
    EXPECT_EQ(state.SatelliteLabel, kDaughter);
}

TEST(Decoder, EachPassStartsFromAnEmptyState) {
    TelemetryState state;
    DecodeTelemetryText(state, Lines({u"RU2VEZ", u"S2 9A 21 8C D2", u"M2 1A2 3F4"}));
    DecodeTelemetryText(state, u"M2 001");
    EXPECT_EQ(state.M2Count, 1);
    EXPECT_EQ(state.S2Count, 0);
    EXPECT_EQ(state.M2Table.Record(1).field[0], 1);
    EXPECT_EQ(state.M2Table.Record(1).field[1], 0); // nothing left of the earlier pass
    EXPECT_EQ(state.S2Table.Record(1).field[1], 0);
    EXPECT_EQ(state.SatelliteLabel, u"");
}

TEST(Decoder, TypingLineByLineGivesTheSameTablesAsPasting) {
    const std::u16string text = Lines({u"M2 1A2 3F4", u"S1 80 40 C0 FF", u"M2 001 002"});
    TelemetryState typed;
    for (std::size_t n = 0; n <= text.size(); ++n)
        DecodeTelemetryText(typed, std::u16string_view(text).substr(0, n));
    TelemetryState pasted;
    DecodeTelemetryText(pasted, text);
    EXPECT_EQ(typed.M2Count, 2);
    EXPECT_EQ(typed.S1Count, 1);
    EXPECT_EQ(typed.M2Table.Record(2).field[1], pasted.M2Table.Record(2).field[1]);
}

} // namespace
} // namespace kestivo
