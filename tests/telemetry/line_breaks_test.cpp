// The line rule that every text passes before the decoder: each break
// becomes CR LF, a leading byte order mark goes.
#include "kestivo/line_breaks.h"

#include <gtest/gtest.h>

namespace kestivo {
namespace {

struct BreakCase {
    const char* name;
    std::u16string text;
    std::u16string handedOver;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

class HandOver : public ::testing::TestWithParam<BreakCase> {};

TEST_P(HandOver, TurnsEveryBreakIntoOnePair) {
    std::u16string out = u"left over from a longer text, reused";
    HandOverLineBreaks(GetParam().text, out);
    EXPECT_EQ(out, GetParam().handedOver);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HandOver,
    ::testing::Values(
        BreakCase{"empty", u"", u""}, BreakCase{"one_line", u"S1 80", u"S1 80"},
        BreakCase{"lf", u"\n", u"\r\n"}, BreakCase{"cr", u"\r", u"\r\n"},
        BreakCase{"crlf", u"\r\n", u"\r\n"},
        BreakCase{"all_kinds", u"a\nb\rc\r\nd\u2028e\u2029f", u"a\r\nb\r\nc\r\nd\r\ne\r\nf"},
        BreakCase{"lf_then_cr", u"\n\r", u"\r\n\r\n"}, // LF, then a CR of its own
        BreakCase{"cr_cr_lf", u"\r\r\n", u"\r\n\r\n"}, // lone CR, then a pair
        BreakCase{"crlf_lf", u"\r\n\n", u"\r\n\r\n"},
        BreakCase{"separator_then_crlf", u"a\u2029\r\nb", u"a\r\n\r\nb"},
        BreakCase{"empty_lines", u"\n\na\n", u"\r\n\r\na\r\n"},
        BreakCase{"byte_order_mark", u"\uFEFFM2 1A2\r\n", u"M2 1A2\r\n"},
        BreakCase{"byte_order_mark_alone", u"\uFEFF", u""},
        BreakCase{"byte_order_mark_before_break", u"\uFEFF\nM2", u"\r\nM2"},
        // Only the first character can be a byte order mark.
        BreakCase{"later_byte_order_marks_stay", u"\uFEFF\uFEFFa\n\uFEFFb", u"\uFEFFa\r\n\uFEFFb"},
        // Look-alikes that end no line.
        BreakCase{"other_controls_stay",
                  u"a\u0085b\x0B"
                  u"c\fd\u2027e\u202Af",
                  u"a\u0085b\x0B"
                  u"c\fd\u2027e\u202Af"}),
    [](const auto& info) { return std::string(info.param.name); });

// The search looks at sixteen units at a time: a break, or a look-alike that
// ends no line, at each place of a long run of letters, so that it falls in
// every lane of a block and in the units after the last whole block.
TEST(HandOverLongRuns, FindsABreakAtEveryPlace) {
    struct Unit {
        char16_t unit;
        bool breaks;
    };
    const Unit units[] = {{u'\n', true},      {u'\r', true},      {u'\u2028', true},
                          {u'\u2029', true},  {u'\f', false},     {u'\x0E', false},
                          {u'\u2027', false}, {u'\u202A', false}, {u'\u0D0D', false},
                          {u'\u0A0A', false}, {u'\u2928', false}};
    constexpr int kRun = 53; // three blocks and a few units more
    std::u16string out;
    for (const Unit& u : units) {
        for (int at = 0; at < kRun; ++at) {
            std::u16string text(kRun, u'x');
            text[static_cast<std::size_t>(at)] = u.unit;
            std::u16string expected = text;
            if (u.breaks)
                expected.replace(static_cast<std::size_t>(at), 1, u"\r\n");
            HandOverLineBreaks(text, out);
            EXPECT_EQ(out, expected) << "unit " << static_cast<int>(u.unit) << " at " << at;
        }
    }
}

} // namespace
} // namespace kestivo
