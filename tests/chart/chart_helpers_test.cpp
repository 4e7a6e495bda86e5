/*
 * Unit tests, in GoogleTest, for the chart's helpers. ParseNumberText reads a data text with a
 * given decimal separator. AxisLabelStep and RowAxisEnd choose the row axis's label spacing and
 * its end, and ValueAxisRange chooses the value axis's bounds, tick count and decimals. Table
 * tests pair each input with an exact expected result, while sweeps check rules over many inputs:
 * that the step is the smallest of a 1-2-5 series keeping labels within kMaxRowAxisLabels, and
 * that every value axis encloses its data.
 */
#include "axis_rows.h"
#include "number_parse.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestivo::ui {
namespace {

struct ParseCase {
    std::u16string text;
    std::u16string separator;
    std::optional<double> expected;
};

class ParseNumberTextTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTextTable, ReadsWithTheGivenSeparator) {
    const ParseCase& c = GetParam();
    const std::optional<double> got =
        ParseNumberText(QStringView(c.text), QStringView(c.separator));
    // Presence is checked before the value, and the message names the text so a failing case can
    // be found.
    ASSERT_EQ(got.has_value(), c.expected.has_value())
        << "text \"" << QStringView(c.text).toString().toStdString() << '"';
    if (c.expected) {
        EXPECT_EQ(*got, *c.expected); // the nearest double, read exactly
    }
}

// Each case gives the text, the separator, and either the exact double expected or nullopt where
// the text must give no point.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberTextTable,
    ::testing::Values(
        // What the plot hands over.
        ParseCase{u"2959.2803030303", u".", 2959.2803030303}, ParseCase{u"0", u".", 0.0},
        ParseCase{u"12", u".", 12.0}, ParseCase{u"-2.5", u".", -2.5},
        ParseCase{u"4.98046875", u".", 4.98046875}, ParseCase{u"0.00000015", u".", 0.00000015},
        ParseCase{u"123456789012346000", u".", 123456789012346000.0},
        // The user's own separator, also one of more than one character.
        ParseCase{u"4,98046875", u",", 4.98046875}, ParseCase{u"0\u066B5", u"\u066B", 0.5},
        ParseCase{u"1::5", u"::", 1.5},
        // With a comma separator the point is an ordinary character.
        ParseCase{u"4.98", u",", std::nullopt}, ParseCase{u"4,98", u".", std::nullopt},
        // Forms a reader of numbers accepts.
        ParseCase{u" 7 ", u".", 7.0}, ParseCase{u"+3", u".", 3.0}, ParseCase{u".5", u".", 0.5},
        ParseCase{u"5.", u".", 5.0}, ParseCase{u"1.5E3", u".", 1500.0},
        ParseCase{u"2e-2", u".", 0.02},
        // Not numbers: no point at all.
        ParseCase{u"", u".", std::nullopt}, ParseCase{u" ", u".", std::nullopt},
        ParseCase{u".", u".", std::nullopt}, ParseCase{u"-", u".", std::nullopt},
        ParseCase{u"1.2.3", u".", std::nullopt}, ParseCase{u"12abc", u".", std::nullopt},
        ParseCase{u"1e", u".", std::nullopt}, ParseCase{u"0x1A", u".", std::nullopt},
        ParseCase{u"nan", u".", std::nullopt}, ParseCase{u"inf", u".", std::nullopt},
        ParseCase{u"1e999", u".", std::nullopt}, ParseCase{u"--1", u".", std::nullopt},
        ParseCase{u"1 2", u".", std::nullopt}, ParseCase{u"\u0661", u".", std::nullopt}));

TEST(ParseNumberText, EmptySeparatorMeansPoint) {
    // An empty separator falls back to a point, so "1.25" reads as 1.25.
    EXPECT_EQ(ParseNumberText(u"1.25", u""), 1.25);
}

TEST(ParseNumberText, VeryLongDigitRunIsReadOrRefusedWithoutOverrun) {
    // A run of 1000 ones overflows a double and must be refused. Three hundred zeros after "0."
    // still read, since 5e-301 is within range.
    const QString longNumber = QString(1000, u'1');
    EXPECT_FALSE(ParseNumberText(longNumber, u".").has_value());
    const QString longFraction = QStringLiteral("0.") + QString(300, u'0') + QStringLiteral("5");
    EXPECT_TRUE(ParseNumberText(longFraction, u".").has_value());
}

struct StepCase {
    int rows;
    int step;
};

class AxisLabelStepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(AxisLabelStepTable, StepForRows) {
    EXPECT_EQ(AxisLabelStep(GetParam().rows), GetParam().step);
}

// At 12 rows step 1 still fits and at 13 it does not, so these cases imply a limit of 12 labels.
// For example, 150 rows at step 10 give 15 labels, too many, while step 20 gives 7.
INSTANTIATE_TEST_SUITE_P(Rows, AxisLabelStepTable,
                         ::testing::Values(StepCase{0, 1}, StepCase{1, 1}, StepCase{12, 1},
                                           StepCase{13, 2}, StepCase{25, 2}, StepCase{26, 5},
                                           StepCase{40, 5}, StepCase{100, 10}, StepCase{150, 20},
                                           StepCase{32767, 5000}));

TEST(AxisLabelStep, SmallestStepOfTheSeriesThatKeepsLabelsWithinTheLimit) {
    const std::vector<int> series{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    // For every count up to 32767, the step must be in the series, rows / step (integer division)
    // must be within the limit, and the next smaller step must exceed it, which makes the chosen
    // step the smallest that fits.
    for (int rows = 0; rows <= 32767; ++rows) {
        const int step = AxisLabelStep(rows);
        const auto at = std::find(series.begin(), series.end(), step);
        ASSERT_NE(at, series.end()) << rows;
        ASSERT_LE(rows / step, kMaxRowAxisLabels) << rows;
        if (at != series.begin()) {
            ASSERT_GT(rows / *(at - 1), kMaxRowAxisLabels) << rows;
        }
    }
}

struct RowEndCase {
    int rows;
    int end;
};

class RowAxisEndTable : public ::testing::TestWithParam<RowEndCase> {};

TEST_P(RowAxisEndTable, RoundsUpToAWholeStep) {
    EXPECT_EQ(RowAxisEnd(GetParam().rows), GetParam().end);
}

// The end is rows rounded up to a multiple of AxisLabelStep(rows): 41 rows use step 5 and end at
// 45, 150 rows use 20 and end at 160, and 32767 rows use 5000 and end at 35000.
INSTANTIATE_TEST_SUITE_P(Rows, RowAxisEndTable,
                         ::testing::Values(RowEndCase{0, 0}, RowEndCase{1, 1}, RowEndCase{12, 12},
                                           RowEndCase{13, 14}, RowEndCase{39, 40},
                                           RowEndCase{40, 40}, RowEndCase{41, 45},
                                           RowEndCase{150, 160}, RowEndCase{32767, 35000}));

struct SpanCase {
    double low;
    double high;
    ValueAxisSpan span;
};

class ValueAxisRangeTable : public ::testing::TestWithParam<SpanCase> {};

TEST_P(ValueAxisRangeTable, WholeStepsAroundTheData) {
    const ValueAxisSpan got = ValueAxisRange(GetParam().low, GetParam().high);
    const ValueAxisSpan& want = GetParam().span;
    EXPECT_DOUBLE_EQ(got.low, want.low);
    EXPECT_DOUBLE_EQ(got.high, want.high);
    EXPECT_EQ(got.ticks, want.ticks);
    EXPECT_EQ(got.decimals, want.decimals);
}

INSTANTIATE_TEST_SUITE_P(
    Data, ValueAxisRangeTable,
    ::testing::Values(SpanCase{3.0, 4.37, {2.5, 4.5, 5, 1}},
                      // A single value, also 0 (every field of an empty channel).
                      SpanCase{0, 0, {-1, 1, 5, 1}}, SpanCase{2959.28, 2959.28, {2600, 3400, 5, 0}},
                      SpanCase{-2, 8, {-5, 10, 4, 0}}, SpanCase{0.02, 0.05, {0.01, 0.06, 6, 2}},
                      // Data from zero up keep zero as the axis start.
                      SpanCase{0, 4095, {0, 5000, 6, 0}}, SpanCase{-40, -1, {-50, 0, 6, 0}}));

TEST(ValueAxisRange, HoldsEveryPointInsideAndStaysForSmallChanges) {
    // The fixed seed makes the 2000 trials repeatable. next() keeps the top 24 bits of the
    // congruential state, giving a value in [0, 1).
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / (1u << 24);
    };
    for (int i = 0; i < 2000; ++i) {
        // scale is a power of ten from 1e-4 to 1e5, so data over ten orders of magnitude are
        // tried.
        const double scale = std::pow(10.0, static_cast<int>(next() * 10) - 4);
        double low = (next() - 0.5) * scale;
        double high = low + next() * scale;
        const ValueAxisSpan span = ValueAxisRange(low, high);
        // Every point must lie strictly inside the axis, with 3 to 11 ticks.
        ASSERT_LT(span.low, low) << low << ' ' << high;
        ASSERT_GT(span.high, high) << low << ' ' << high;
        ASSERT_GE(span.ticks, 3) << low << ' ' << high;
        ASSERT_LE(span.ticks, 11) << low << ' ' << high;
        // The data fill a good part of the axis when they have a spread.
        if (high > low) {
            // The data must span more than a fifth of the axis, so data with a spread of 1 get an
            // axis under 5 wide.
            ASSERT_GT((high - low) / (span.high - span.low), 0.2) << low << ' ' << high;
        }
    }
    // A digit more of the value being typed keeps the axis.
    EXPECT_EQ(ValueAxisRange(3.0, 4.37), ValueAxisRange(3.0, 4.38));
}

} // namespace
} // namespace kestivo::ui
