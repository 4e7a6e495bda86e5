// Reading the marks of one word: where timing leaves a mark in doubt, the
// beacon's grammar (and where the line stands) chooses; words outside the
// grammar are read letter by letter.
#include "words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

constexpr double kSure = 8; // cost of reading a clear mark or gap otherwise

// Marks from a pattern: '.' and '-' clear dots and dashes, '?' a mark that
// looks a little more like a dot than a dash (its dash costs `doubt`), '|'
// a clear character gap; marks side by side have clear element gaps; '!' a
// dot so weak that reading it as noise costs only `doubt`.
ObservedWord Observe(const std::string& pattern, double doubt) {
    ObservedWord w;
    bool charGap = false;
    for (const char c : pattern) {
        if (c == '|') {
            charGap = true;
            continue;
        }
        if (!w.marks.empty()) {
            w.gapElement.push_back(charGap ? kSure : 0);
            w.gapChar.push_back(charGap ? 0 : kSure);
            w.gapHiddenDot.push_back(1e9);
            w.gapMerge.push_back(1e9);
            w.gapDotBefore.push_back(1e9);
            w.gapDotAfter.push_back(1e9);
        }
        charGap = false;
        ObservedMark m;
        m.costDot = c == '-' ? kSure : 0;
        m.costDash = c == '.' || c == '!' ? kSure : c == '?' ? doubt : 0;
        m.costDelete = c == '!' ? doubt : kSure;
        m.time = static_cast<double>(w.marks.size());
        w.marks.push_back(m);
    }
    return w;
}

struct WordCase {
    const char* name;
    const char* pattern;
    double doubt;
    std::vector<std::string> lineSoFar;
    const char* expected;
    bool beacon;
};

class ReadWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(ReadWordTest, Reads) {
    const WordCase& c = GetParam();
    LineContext context;
    for (const std::string& w : c.lineSoFar)
        context.Advance(w);
    const WordReading r = ReadWord(Observe(c.pattern, c.doubt), context);
    EXPECT_EQ(r.Text(), c.expected);
    EXPECT_EQ(r.beacon != nullptr, c.beacon);
    ASSERT_EQ(r.times.size(), r.symbols.size());
    for (std::size_t i = 1; i < r.times.size(); ++i)
        EXPECT_GT(r.times[i], r.times[i - 1]);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ReadWordTest,
    testing::Values(WordCase{"CallSign", ".-.|..-|..---|...-|.|--..", 0, {}, "RU2VEZ", true},
                    // The last field of an S1 line: the doubtful mark is the dash of "F",
                    // although it looks more like a dot ("FH" letter by letter).
                    WordCase{
                        "ExpectedFieldWins", "..-.|..?.", 3, {"S1", "80", "40", "C0"}, "FF", true},
                    // With no field expected the same doubt is not enough.
                    WordCase{"NoFieldExpected", "..-.|..?.", 3, {}, "FH", false},
                    // A small doubt: a two-digit field anywhere beats a letter outside.
                    WordCase{"SmallDoubt", "..-.|..?.", 1, {}, "FF", true},
                    // Outside the grammar: letter by letter, nothing forced.
                    WordCase{"FreeText", "--.-|.-.|--", 0, {}, "QRM", false},
                    WordCase{"FreeCall", "-..|.-..|.----|.-|-...|-.-.", 0, {}, "DL1ABC", false}),
    [](const testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    const char* pattern;
    double doubt;
    const char* before; // "" when the word stays whole
    const char* after;
};

class SplitAtNoiseTest : public testing::TestWithParam<SplitCase> {};

// A spike in the word gap between two beacon words joins them through two
// character gaps; the parts are read on their own when that costs less.
TEST_P(SplitAtNoiseTest, Splits) {
    const SplitCase& c = GetParam();
    const ObservedWord word = Observe(c.pattern, c.doubt);
    const LineContext context;
    const auto split = SplitAtNoise(word, ReadWord(word, context), context);
    if (std::string(c.before).empty()) {
        EXPECT_FALSE(split.has_value());
        return;
    }
    ASSERT_TRUE(split.has_value());
    const WordReading first = ReadWord(split->before, context);
    LineContext next = context;
    next.Advance(first.Text());
    EXPECT_EQ(first.Text(), c.before);
    EXPECT_EQ(ReadWord(split->after, next).Text(), c.after);
    EXPECT_EQ(split->before.marks.size() + split->after.marks.size() + 1, word.marks.size());
    EXPECT_EQ(split->before.gapChar.size() + 1, split->before.marks.size());
    EXPECT_EQ(split->after.gapChar.size() + 1, split->after.marks.size());
}

INSTANTIATE_TEST_SUITE_P(
    Words, SplitAtNoiseTest,
    testing::Values(SplitCase{"TagSpikeField", "...|.----|!|----.|...--", 1, "S1", "93"},
                    // A mark far above the noise is no spike: "S1E93" as heard.
                    SplitCase{"ClearMarkStays", "...|.----|!|----.|...--", 30, "", ""},
                    // Parts outside the grammar are not forced apart.
                    SplitCase{"FreeTextStays", "--.-|.-.|!|--", 1, "", ""},
                    // A beacon word is never split.
                    SplitCase{"BeaconWordStays", ".-.|..-|..---|...-|!|--..", 1, "", ""}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::cw
