/*
 * Checks how doubles become text for display and storage. PlainNumberText keeps up to 15
 * significant digits, drops trailing zeros and never uses an exponent. TwoDecimalText rounds to
 * two decimals with ties away from zero. Both put a point between whole and fraction unless the
 * caller passes another separator. RoundTripText gives ASCII text that strtod reads back to the
 * very same double.
 */
#include "kestivo/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestivo {
namespace {

// One value with its expected plain text and its two-decimal text.
struct TextCase {
    double value;
    std::u16string_view plain;
    std::u16string_view twoDecimals;
};

class NumberTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTextTable, PointSeparator) {
    EXPECT_EQ(PlainNumberText(GetParam().value), GetParam().plain);
    EXPECT_EQ(TwoDecimalText(GetParam().value), GetParam().twoDecimals);
}

// 1.005 and 9.995 are stored a hair below the tie, yet expect 1.01 and 10.00, so rounding follows
// the decimal digits. -0.001 and -0.0 lose their sign.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextTable,
    ::testing::Values(
        TextCase{4.98046875, u"4.98046875", u"4.98"}, TextCase{0.625, u"0.625", u"0.63"},
        TextCase{3, u"3", u"3.00"}, TextCase{0, u"0", u"0.00"}, TextCase{-0.0, u"0", u"0.00"},
        TextCase{12, u"12", u"12.00"}, TextCase{2959.280303030303, u"2959.2803030303", u"2959.28"},
        TextCase{4095, u"4095", u"4095.00"},
        // Exact tie of the current scaling (raw 0x42): away from zero.
        TextCase{1953.125, u"1953.125", u"1953.13"}, TextCase{0.01953125, u"0.01953125", u"0.02"},
        TextCase{0.005, u"0.005", u"0.01"}, TextCase{0.0049, u"0.0049", u"0.00"},
        TextCase{1.005, u"1.005", u"1.01"}, TextCase{9.995, u"9.995", u"10.00"},
        TextCase{99.999, u"99.999", u"100.00"}, TextCase{-2.5, u"-2.5", u"-2.50"},
        TextCase{-0.625, u"-0.625", u"-0.63"}, TextCase{-0.001, u"-0.001", u"0.00"},
        TextCase{0.1 + 0.2, u"0.3", u"0.30"},
        TextCase{1e15, u"1000000000000000", u"1000000000000000.00"},
        TextCase{123456789012345678.0, u"123456789012346000", u"123456789012346000.00"},
        TextCase{1.5e-7, u"0.00000015", u"0.00"}));

// The separator is any string, even a non-ASCII one, and whole numbers print none.
TEST(NumberText, SeparatorIsTheCallersOwn) {
    EXPECT_EQ(PlainNumberText(4.98046875, u","), u"4,98046875");
    EXPECT_EQ(TwoDecimalText(0.625, u","), u"0,63");
    EXPECT_EQ(TwoDecimalText(0, u","), u"0,00");
    EXPECT_EQ(PlainNumberText(3, u","), u"3");
    EXPECT_EQ(PlainNumberText(0.5, u"\u066B"), u"0\u066B5");
}

// A comma never appears, so the text reads back the same under any locale that strtod uses.
TEST(NumberText, RoundTripTextReadsBackExactly) {
    for (double v : {0.0, 2.5, 64 * 4.096 / 200, 976.5625, 255.0 * 5 / 256 * 50 / 33 * 1000,
                     0.1 + 0.2, 1e-300, 4095.0}) {
        const std::string text = RoundTripText(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
    }
    EXPECT_EQ(RoundTripText(2.5), "2.5");
    EXPECT_EQ(RoundTripText(418), "418");
}

} // namespace
} // namespace kestivo
