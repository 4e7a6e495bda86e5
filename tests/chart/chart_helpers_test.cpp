#include "axis_rows.h"
#include "number_parse.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_EQ(got.has_value(), c.expected.has_value())
        << "text \"" << QStringView(c.text).toString().toStdString() << '"';
    if (c.expected) {
        EXPECT_EQ(*got, *c.expected); // the nearest double, read exactly
    }
}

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
    EXPECT_EQ(ParseNumberText(u"1.25", u""), 1.25);
}

TEST(ParseNumberText, VeryLongDigitRunIsReadOrRefusedWithoutOverrun) {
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

INSTANTIATE_TEST_SUITE_P(Rows, AxisLabelStepTable,
                         ::testing::Values(StepCase{0, 1}, StepCase{1, 1}, StepCase{12, 1},
                                           StepCase{13, 2}, StepCase{25, 2}, StepCase{26, 5},
                                           StepCase{40, 5}, StepCase{100, 10}, StepCase{150, 20},
                                           StepCase{32767, 5000}));

TEST(AxisLabelStep, SmallestStepOfTheSeriesThatKeepsLabelsWithinTheLimit) {
    const std::vector<int> series{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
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

TEST(ValueAxisRange, CoversTheDataWithRoom) {
    const auto [low, high] = ValueAxisRange(-2.0, 8.0);
    EXPECT_LT(low, -2.0);
    EXPECT_GT(high, 8.0);
    EXPECT_LT(high - low, 12.0);
}

TEST(ValueAxisRange, SingleValueGetsASpanAroundIt) {
    for (const double v : {0.0, 4.98, -3.0, 2959.28, -40000.0}) {
        const auto [low, high] = ValueAxisRange(v, v);
        EXPECT_LT(low, v) << v;
        EXPECT_GT(high, v) << v;
    }
}

} // namespace
} // namespace kestivo::ui
