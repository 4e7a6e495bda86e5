// The beacon's grammar: which words it sends and the prior each gets where
// the line stands.
#include "kestivo/cw/grammar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

struct WordCase {
    const char* word;
    bool beacon;
};

class BeaconWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(BeaconWordTest, IsBeaconWord) {
    EXPECT_EQ(IsBeaconWord(GetParam().word), GetParam().beacon) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(
    Words, BeaconWordTest,
    testing::Values(WordCase{"RU2VEZ", true}, WordCase{"DA2ROV", true}, WordCase{"RU2VE", false},
                    WordCase{"M2", true}, WordCase{"S1", true}, WordCase{"M4", true},
                    WordCase{"S2", true}, WordCase{"M6", true}, WordCase{"M3", false},
                    WordCase{"S4", false},
                    // fields: one to three hexadecimal digits
                    WordCase{"F", true}, WordCase{"FF", true}, WordCase{"1A2", true},
                    WordCase{"1A2B", false}, WordCase{"1G2", false}, WordCase{"fa", false},
                    WordCase{"=", true}, WordCase{"+", true}, WordCase{"<SK>", true},
                    WordCase{"QRM", false}, WordCase{"", false}));

// Walks a line word by word and returns the bonus of `next` after it.
double BonusAfter(const std::vector<std::string>& line, const std::string& next) {
    LineContext context;
    for (const std::string& w : line)
        context.Advance(w);
    return PriorBonus(next, context);
}

TEST(PriorBonus, FieldsOfTheLengthTheTagExpectsAreLikeliest) {
    // S1 has four two-digit fields, M2 two three-digit ones, M6 3, 3 and 1.
    EXPECT_GT(BonusAfter({"S1"}, "80"), BonusAfter({"S1"}, "800"));
    EXPECT_GT(BonusAfter({"S1", "80", "40", "C0"}, "FF"),
              BonusAfter({"S1", "80", "40", "C0"}, "F"));
    EXPECT_GT(BonusAfter({"M2"}, "1A2"), BonusAfter({"M2"}, "1A"));
    EXPECT_GT(BonusAfter({"M6", "0A1", "3F2"}, "2"), BonusAfter({"M6", "0A1", "3F2"}, "22"));
    // After the last field no field is expected any more.
    EXPECT_EQ(BonusAfter({"S1", "80", "40", "C0", "FF"}, "80"), BonusAfter({}, "80"));
    // A word that breaks the line ends it.
    EXPECT_EQ(BonusAfter({"M2", "QRM"}, "1A2"), BonusAfter({}, "1A2"));
}

TEST(PriorBonus, TagsAndCallSignsAnywhereWordsOutsideNever) {
    EXPECT_GT(BonusAfter({}, "S1"), 0);
    EXPECT_GT(BonusAfter({}, "S1"), BonusAfter({"M2"}, "S1")); // a line cut short is less likely
    EXPECT_GT(BonusAfter({"S1", "80"}, "RU2VEZ"), 0);
    EXPECT_EQ(BonusAfter({}, "QRM"), 0);
    EXPECT_EQ(BonusAfter({"S1"}, "8G"), 0);
}

} // namespace
} // namespace kestivo::cw
