#include "kestivo/cwgen/score.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kestivo::cwgen {
namespace {

const std::vector<std::string> kTruth = {"RU2VEZ",         "RU2VEZ",       "M2 1A2 3F4",
                                         "S1 80 40 C0 FF", "M6 000 012 3", "RU2VEZ"};

struct ScoreCase {
    const char* name;
    std::string received; // what a CW decoder printed
    int matched;
};

void PrintTo(const ScoreCase& c, std::ostream* os) {
    *os << c.name;
}

class Scoring : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Scoring, CountsTruthLinesCopiedExactlyInOrder) {
    EXPECT_EQ(MatchedLines(kTruth, ReceivedLines(GetParam().received)), GetParam().matched);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, Scoring,
    ::testing::Values(
        // One stream, as keyed: separators go to their own lines.
        ScoreCase{"perfect", "RU2VEZ RU2VEZ = M2 1A2 3F4 S1 80 40 C0 FF M6 000 012 3 RU2VEZ +", 6},
        // Case, spacing and received line breaks do not matter.
        ScoreCase{"case_and_spaces", "ru2vez\r\nRU2VEZ = m2 1a23f4\nS1 8040 C0FF M6 0000123 RU2VEZ",
                  6},
        // One wrong digit spoils its line only.
        ScoreCase{"one_wrong_digit",
                  "RU2VEZ RU2VEZ = M2 1A2 3F5 S1 80 40 C0 FF M6 000 012 3 RU2VEZ", 5},
        // Noise letters before a group and a lost word space that glues a
        // tag to the group before it cost those lines.
        ScoreCase{"noise_and_glued_tag",
                  "E T RU2VEZ RU2VEZ = E M2 1A2 3F4S1 80 40 C0 FF M6 000 012 3 RU2VEZ", 4},
        // A separator copied onto a tagged line makes it another line.
        ScoreCase{"trailing_letter",
                  "RU2VEZ RU2VEZ M2 1A2 3F4 T S1 80 40 C0 FF M6 000 012 3 RU2VEZ", 5},
        // A line copied twice or out of order counts once, in order.
        ScoreCase{"repeated_and_reordered",
                  "RU2VEZ S1 80 40 C0 FF M2 1A2 3F4 M2 1A2 3F4 RU2VEZ RU2VEZ RU2VEZ", 3},
        ScoreCase{"nothing", "", 0}, ScoreCase{"noise_only", "<ERR_32> E E T 5 I", 0}));

TEST(Scoring, NormalisedLineDropsSpacesAndUpperCases) {
    EXPECT_EQ(NormalisedLine(" m6 0a1\t3f2 2 \r"), "M60A13F22");
}

} // namespace
} // namespace kestivo::cwgen
