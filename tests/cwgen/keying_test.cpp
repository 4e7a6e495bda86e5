#include "kestivo/cwgen/keyer.h"
#include "kestivo/cwgen/morse.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace kestivo::cwgen {
namespace {

int TotalUnits(const std::vector<KeyStretch>& keying) {
    return std::accumulate(keying.begin(), keying.end(), 0,
                           [](int sum, const KeyStretch& s) { return sum + s.units; });
}

struct UnitsCase {
    const char* text;
    std::vector<KeyStretch> keying;
};

void PrintTo(const UnitsCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class KeyTextTable : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(KeyTextTable, KeysPARISTiming) {
    const std::vector<KeyStretch> got = KeyText(GetParam().text);
    ASSERT_EQ(got.size(), GetParam().keying.size()) << GetParam().text;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].keyDown, GetParam().keying[i].keyDown) << GetParam().text << " at " << i;
        EXPECT_EQ(got[i].units, GetParam().keying[i].units) << GetParam().text << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeyTextTable,
    ::testing::Values(
        UnitsCase{"E", {{true, 1}, {false, 7}}}, UnitsCase{"t", {{true, 3}, {false, 7}}},
        // dot, element gap, dash; character gap; word space (runs of spaces
        // and line breaks count once)
        UnitsCase{"AE", {{true, 1}, {false, 1}, {true, 3}, {false, 3}, {true, 1}, {false, 7}}},
        UnitsCase{"E \n  E", {{true, 1}, {false, 7}, {true, 1}, {false, 7}}},
        // A prosign runs its letters together: <AR> is .-.-. like "+".
        UnitsCase{"<AR>",
                  {{true, 1},
                   {false, 1},
                   {true, 3},
                   {false, 1},
                   {true, 1},
                   {false, 1},
                   {true, 3},
                   {false, 1},
                   {true, 1},
                   {false, 7}}},
        // Characters without a code are left out, leading spaces key nothing.
        UnitsCase{"  #E", {{true, 1}, {false, 7}}}));

TEST(KeyText, ParisIsFiftyUnitsAndPlusIsAR) {
    EXPECT_EQ(TotalUnits(KeyText("PARIS")), 50);
    EXPECT_EQ(TotalUnits(KeyText("PARIS PARIS")), 100);
    EXPECT_EQ(TotalUnits(KeyText("+")), TotalUnits(KeyText("<ar>")));
    EXPECT_EQ(MorseCode('='), "-...-");
}

// The envelope's width above half at a speed and rate: the key-down time of
// the element, to within a sample.
struct TimingCase {
    double wpm;
    int rate;
    double riseMs;
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.wpm << " WPM, " << c.rate << " Hz, rise " << c.riseMs << " ms";
}

class ElementTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ElementTiming, DotIsOnePointTwoOverWpm) {
    const TimingCase c = GetParam();
    KeyerOptions keyer;
    keyer.wpm = c.wpm;
    keyer.sampleRate = c.rate;
    keyer.riseMs = c.riseMs;
    keyer.leadSeconds = 0.25;
    std::mt19937_64 random(1);
    // "ET": dot, character gap (3), dash
    const std::vector<float> env = KeyEnvelope(KeyText("ET"), keyer, random);
    std::vector<std::pair<std::size_t, std::size_t>> marks; // [first, end) above half
    for (std::size_t n = 0; n < env.size(); ++n) {
        const bool on = env[n] > 0.5f;
        if (on && (n == 0 || env[n - 1] <= 0.5f))
            marks.push_back({n, n});
        if (on)
            marks.back().second = n + 1;
    }
    ASSERT_EQ(marks.size(), 2u);
    const double dot = 1.2 / c.wpm * c.rate;
    const double edge = c.riseMs / 1000 / 2 * c.rate; // half the rise: the half-way point
    EXPECT_NEAR(static_cast<double>(marks[0].first), 0.25 * c.rate + edge, 1.5);
    EXPECT_NEAR(static_cast<double>(marks[0].second - marks[0].first), dot, 1.5);
    EXPECT_NEAR(static_cast<double>(marks[1].first - marks[0].second), 3 * dot, 1.5);
    EXPECT_NEAR(static_cast<double>(marks[1].second - marks[1].first), 3 * dot, 1.5);
    // Raised-cosine edges: no step from one sample to the next is steeper
    // than the half cosine's steepest slope.
    const double steepest = std::numbers::pi / 2 / std::max(c.riseMs / 1000 * c.rate, 1.0);
    for (std::size_t n = 1; n < env.size(); ++n)
        ASSERT_LE(std::abs(env[n] - env[n - 1]), steepest + 1e-4) << n;
}

INSTANTIATE_TEST_SUITE_P(Speeds, ElementTiming,
                         ::testing::Values(TimingCase{12, 8000, 5}, TimingCase{20, 8000, 5},
                                           TimingCase{25, 22050, 4}, TimingCase{40, 48000, 2},
                                           TimingCase{20, 11025, 10}));

TEST(ElementTiming, JitterSpreadsLengthsAroundTheNominal) {
    KeyerOptions keyer;
    keyer.riseMs = 0;
    keyer.leadSeconds = 0;
    keyer.jitter = 0.1;
    std::mt19937_64 random(7);
    const std::string dots(400, 'E');
    const std::vector<float> env = KeyEnvelope(KeyText(std::string(dots)), keyer, random);
    // The mean length of the key-down runs stays the dot; they differ.
    std::vector<double> runs;
    double run = 0;
    for (float x : env) {
        if (x > 0.5f)
            ++run;
        else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    ASSERT_EQ(runs.size(), 400u);
    const double mean = std::accumulate(runs.begin(), runs.end(), 0.0) / 400;
    double var = 0;
    for (double r : runs)
        var += (r - mean) * (r - mean);
    const double dot = 1.2 / 20 * 8000;
    EXPECT_NEAR(mean, dot, dot * 0.02);
    EXPECT_NEAR(std::sqrt(var / 400) / dot, 0.1, 0.02);
}

} // namespace
} // namespace kestivo::cwgen
