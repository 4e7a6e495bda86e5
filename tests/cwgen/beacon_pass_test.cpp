/*
 * Pass generation is checked against the program's own field layout, line maker and telemetry
 * decoder. For each seed, every truth line after the call sign must be a tag followed by hex
 * fields of the lengths FieldsOf gives. The pass text joined into one stream and broken by
 * MakeLines must give the truth lines back, and DecodeTelemetryText must count each tag as often
 * as the truth holds it. Equal seeds give equal passes, and explicit range arguments bound the
 * number of truth lines.
 */
#include "kestivo/cwgen/beacon_pass.h"

#include "kestivo/decoder.h"
#include "kestivo/field_layout.h"
#include "kestivo/line_breaks.h"
#include "kestivo/line_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kestivo::cwgen {
namespace {

std::u16string Wide(const std::string& text) {
    // Widens each byte to one char16_t, which is enough for plain ASCII text.
    return {text.begin(), text.end()};
}

// Spaces and newlines are dropped and letters upper-cased, so "s1 80 4a" and "S1 80 4A" both
// become "S1804A".
std::string Normalised(std::u16string_view line) {
    std::string out;
    for (char16_t c : line)
        if (c != u' ' && c != u'\n')
            out += static_cast<char>(std::toupper(static_cast<int>(c)));
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class RandomPass : public ::testing::TestWithParam<int> {};

TEST_P(RandomPass, TruthLinesHaveTheLayoutsFieldLengths) {
    // With no range given, a pass must hold 15 to 25 truth lines, the call sign first.
    const BeaconPass pass = RandomBeaconPass(static_cast<std::uint64_t>(GetParam()));
    ASSERT_GE(pass.truth.size(), 15u);
    ASSERT_LE(pass.truth.size(), 25u);
    const std::string call = pass.truth.front();
    EXPECT_TRUE(call == "RU2VEZ" || call == "DA2ROV");
    for (const std::string& line : pass.truth) {
        if (line == call)
            continue;
        const auto tag = std::find_if(kAllTags.begin(), kAllTags.end(), [&](Tag t) {
            return line.rfind(std::string(TagName(t)) + " ", 0) == 0;
        });
        ASSERT_NE(tag, kAllTags.end()) << line;
        std::string expected = TagName(*tag);
        for (const FieldSpec& f : FieldsOf(*tag))
            expected += " " + std::string(static_cast<std::size_t>(f.length), 'h');
        // Every upper-case hex digit from index 3 on becomes 'h', past the two-character tag and
        // its space, so "M4 0A7 B7A" becomes "M4 hhh hhh"; a lower-case digit stays and fails the
        // comparison.
        std::string shape = line;
        for (std::size_t i = 3; i < shape.size(); ++i)
            if (std::isxdigit(static_cast<unsigned char>(shape[i])) && !std::islower(shape[i]))
                shape[i] = 'h';
        EXPECT_EQ(shape, expected) << line;
    }
}

// A perfect copy, one stream as a CW decoder prints it, broken by the line
// maker, gives back exactly the truth lines (with the separators between).
TEST_P(RandomPass, PerfectCopyThroughTheLineMakerGivesTheTruth) {
    const BeaconPass pass = RandomBeaconPass(static_cast<std::uint64_t>(GetParam()));
    std::string stream = pass.text;
    // Newlines become spaces, so the line maker gets one unbroken stream, as a CW decoder prints
    // it.
    std::replace(stream.begin(), stream.end(), '\n', ' ');
    std::vector<std::string> got;
    for (const std::string& line : Lines([&] {
             std::string out;
             for (char16_t c : MakeLines(Wide(stream)))
                 out += static_cast<char>(c);
             return out;
         }())) {
        const std::string n = Normalised(Wide(line));
        // The "=" and "+" separator lines are skipped, since the truth holds neither.
        if (n != "=" && n != "+")
            got.push_back(n);
    }
    std::vector<std::string> truth;
    for (const std::string& line : pass.truth)
        truth.push_back(Normalised(Wide(line)));
    EXPECT_EQ(got, truth);

    // And the program's decoder counts every tagged line of it.
    TelemetryState state;
    std::u16string crLf;
    // The line maker's output goes through HandOverLineBreaks into crLf before the telemetry
    // decoder reads it.
    HandOverLineBreaks(MakeLines(Wide(stream)), crLf);
    DecodeTelemetryText(state, crLf);
    std::map<std::string, int> counts;
    for (const std::string& line : pass.truth)
        ++counts[line.substr(0, 2)];
    for (Tag tag : kAllTags)
        EXPECT_EQ(state.Count(tag), counts[TagName(tag)]) << TagName(tag);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPass, ::testing::Values(1, 2, 3, 17, 1000, 123456789));

TEST(RandomPassSeeds, SameSeedSamePassAndLengthsFollowTheRange) {
    // Generation depends on the seed alone: the same seed repeats the text exactly, and a
    // neighbouring seed gives a different one.
    EXPECT_EQ(RandomBeaconPass(8).text, RandomBeaconPass(8).text);
    EXPECT_NE(RandomBeaconPass(8).text, RandomBeaconPass(9).text);
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // A range of 3 to 5 must bound the number of truth lines for each of twenty seeds.
        const auto size = RandomBeaconPass(seed, 3, 5).truth.size();
        EXPECT_GE(size, 3u);
        EXPECT_LE(size, 5u);
    }
}

} // namespace
} // namespace kestivo::cwgen
