#include "kestivo/cwgen/channel.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/cwgen/keyer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace kestivo::cwgen {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A steady key-down tone of amplitude 1, `seconds` long.
std::vector<std::complex<float>> SteadyTone(double toneHz, int rate, double seconds) {
    const std::vector<float> envelope(static_cast<std::size_t>(seconds * rate), 1.0f);
    return AnalyticTone(envelope, toneHz, rate);
}

// Power of `x` in the one-sided band [low, high] Hz by a plain DFT of its
// bins there (Parseval: a bin's power is 2 |X_k|^2 / N^2). The twiddle turns
// in real arithmetic: std::complex's product checks for infinities in a
// library call, which made this loop most of the test's time.
double BandPower(const std::vector<float>& x, int rate, double low, double high) {
    const auto n = x.size();
    const double binHz = static_cast<double>(rate) / static_cast<double>(n);
    double power = 0;
    for (auto k = static_cast<std::size_t>(std::ceil(std::max(low, binHz) / binHz));
         static_cast<double>(k) * binHz <= high; ++k) {
        const double angle = -kTwoPi * static_cast<double>(k) / static_cast<double>(n);
        const double stepRe = std::cos(angle), stepIm = std::sin(angle);
        double wRe = 1, wIm = 0, sumRe = 0, sumIm = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = static_cast<double>(x[i]);
            sumRe += v * wRe;
            sumIm += v * wIm;
            const double re = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = re;
        }
        power +=
            2 * (sumRe * sumRe + sumIm * sumIm) / (static_cast<double>(n) * static_cast<double>(n));
    }
    return power;
}

struct SnrCase {
    int rate;
    double snrDb;
};

void PrintTo(const SnrCase& c, std::ostream* os) {
    *os << c.rate << " Hz, " << c.snrDb << " dB";
}

class NoiseLevel : public ::testing::TestWithParam<SnrCase> {};

// The tone's power over the noise power measured in a 2,500 Hz band around
// it is the SNR asked for.
TEST_P(NoiseLevel, SnrInTheBandIsTheOneAskedFor) {
    const SnrCase c = GetParam();
    KeyerOptions keyer;
    keyer.sampleRate = c.rate;
    ChannelOptions channel;
    channel.snrDb = c.snrDb;
    const double tone = 1500;
    const auto wanted = SteadyTone(tone, c.rate, 0.5);
    const std::vector<float> noisy = Degrade(wanted, keyer, channel, 3);
    const std::vector<float> clean = Degrade(wanted, keyer, ChannelOptions{}, 3);
    std::vector<float> noise(noisy.size());
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = noisy[i] - clean[i];
    const double tonePower = BandPower(clean, c.rate, tone - 5, tone + 5);
    EXPECT_NEAR(tonePower, 0.5, 0.01);
    const double noisePower = BandPower(noise, c.rate, tone - 1250, tone + 1250);
    EXPECT_NEAR(10 * std::log10(tonePower / noisePower), c.snrDb, 0.5);
}

INSTANTIATE_TEST_SUITE_P(RatesAndLevels, NoiseLevel,
                         ::testing::Values(SnrCase{8000, -12}, SnrCase{8000, 0}, SnrCase{22050, -6},
                                           SnrCase{48000, 10}));

// Frequency of an analytic signal at sample n: the mean phase step over a
// window centred there.
double FrequencyAt(const std::vector<std::complex<float>>& z, std::size_t n, int rate) {
    std::complex<double> sum = 0;
    for (std::size_t i = n - 200; i < n + 200; ++i)
        sum += std::complex<double>(z[i + 1]) * std::conj(std::complex<double>(z[i]));
    return std::arg(sum) / kTwoPi * rate;
}

class Drift : public ::testing::TestWithParam<double> {};

TEST_P(Drift, ToneMovesLinearly) {
    const int rate = 8000;
    KeyerOptions keyer;
    ChannelOptions channel;
    channel.driftHzPerS = GetParam();
    const auto out = AnalyticFromReal(Degrade(SteadyTone(1000, rate, 6), keyer, channel, 1));
    for (double t : {0.5, 2.0, 5.0})
        EXPECT_NEAR(FrequencyAt(out, static_cast<std::size_t>(t * rate), rate),
                    1000 + GetParam() * t, 0.5)
            << "at " << t << " s";
}

INSTANTIATE_TEST_SUITE_P(Rates, Drift, ::testing::Values(0.0, 10.0, -8.0, 40.0));

struct FadeCase {
    double depthDb;
    double rateHz;
};

void PrintTo(const FadeCase& c, std::ostream* os) {
    *os << c.depthDb << " dB at " << c.rateHz << " Hz";
}

class Fading : public ::testing::TestWithParam<FadeCase> {};

// The level swings by the depth, evenly around the stated level, at the rate.
TEST_P(Fading, SwingsByTheDepthAtTheRate) {
    const FadeCase c = GetParam();
    const int rate = 8000;
    KeyerOptions keyer;
    ChannelOptions channel;
    channel.fadeDepthDb = c.depthDb;
    channel.fadeRateHz = c.rateHz;
    const double seconds = 2 / c.rateHz; // two periods
    const auto out = AnalyticFromReal(Degrade(SteadyTone(1000, rate, seconds), keyer, channel, 9));
    std::vector<double> levelDb; // every 10 ms, past the filter's edge
    for (std::size_t n = 200; n + 200 < out.size(); n += rate / 100)
        levelDb.push_back(20 * std::log10(std::abs(out[n])));
    const auto [low, high] = std::minmax_element(levelDb.begin(), levelDb.end());
    EXPECT_NEAR(*high, c.depthDb / 2, 0.1);
    EXPECT_NEAR(*low, -c.depthDb / 2, 0.1);
    // Peaks one period apart.
    std::vector<double> peaks;
    for (std::size_t i = 1; i + 1 < levelDb.size(); ++i)
        if (levelDb[i] >= levelDb[i - 1] && levelDb[i] > levelDb[i + 1] &&
            levelDb[i] > c.depthDb / 2 - 0.05)
            peaks.push_back(static_cast<double>(i) / 100);
    ASSERT_GE(peaks.size(), 1u);
    if (peaks.size() >= 2) {
        EXPECT_NEAR(peaks[1] - peaks[0], 1 / c.rateHz, 0.02);
    }
}

INSTANTIATE_TEST_SUITE_P(DepthsAndRates, Fading,
                         ::testing::Values(FadeCase{10, 0.5}, FadeCase{20, 1}, FadeCase{6, 2}));

TEST(Qrm, SecondSignalAtItsOffsetAndLevel) {
    const int rate = 8000;
    KeyerOptions keyer;
    keyer.toneHz = 700;
    ChannelOptions channel;
    channel.qrmOffsetHz = 150;
    channel.qrmLevelDb = 6;
    const auto wanted = SteadyTone(700, rate, 4);
    const std::vector<float> out = Degrade(wanted, keyer, channel, 4);
    const std::vector<float> alone = Degrade(wanted, keyer, ChannelOptions{}, 4);
    std::vector<float> qrm(out.size());
    for (std::size_t i = 0; i < qrm.size(); ++i)
        qrm[i] = out[i] - alone[i];
    // Keyed: its key-down amplitude is 2 (+6 dB), its power sits at 850 Hz.
    const auto analytic = AnalyticFromReal(qrm);
    EXPECT_NEAR(KeyDownAmplitude(analytic), std::pow(10, 6 / 20.0), 0.05);
    const double inQrmBand = BandPower(qrm, rate, 840, 860);
    double total = 0; // all of its power: the mean square
    for (float x : qrm)
        total += static_cast<double>(x) * x / static_cast<double>(qrm.size());
    EXPECT_GT(inQrmBand / total, 0.8);
}

TEST(Recording, CleanRecordingIsLevelledLikeAKeyedOne) {
    // A keyed text at amplitude 0.3, read back as a real recording, gives the
    // same signal as keying it directly (the analytic signal's edges aside).
    KeyerOptions keyer;
    std::mt19937_64 random(1);
    const auto env = KeyEnvelope(KeyText("M2 1A2 3F4"), keyer, random);
    const auto tone = AnalyticTone(env, keyer.toneHz, keyer.sampleRate);
    Audio clean;
    clean.sampleRate = keyer.sampleRate;
    for (const auto& z : tone)
        clean.samples.push_back(0.3f * z.real());
    const std::vector<float> out = DegradeRecording(clean, keyer, ChannelOptions{}, 1);
    std::vector<float> direct = Degrade(tone, keyer, ChannelOptions{}, 1);
    NormalisePeak(direct, kOutputPeak);
    ASSERT_EQ(out.size(), direct.size());
    double worst = 0;
    for (std::size_t i = 300; i + 300 < out.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::abs(out[i] - direct[i])));
    EXPECT_LT(worst, 0.01);

    Audio silent;
    silent.sampleRate = 8000;
    silent.samples.assign(8000, 0.0f);
    EXPECT_THROW(DegradeRecording(silent, keyer, ChannelOptions{}, 1), std::runtime_error);
}

TEST(Determinism, SameSeedSameSamplesOtherSeedOthers) {
    KeyerOptions keyer;
    keyer.jitter = 0.05;
    ChannelOptions channel;
    channel.snrDb = -6;
    channel.fadeDepthDb = 10;
    channel.qrmOffsetHz = 150;
    const std::string text = "RU2VEZ = M2 1A2 3F4";
    const auto a = KeyAndDegrade(text, keyer, channel, 42);
    EXPECT_EQ(a, KeyAndDegrade(text, keyer, channel, 42));
    EXPECT_NE(a, KeyAndDegrade(text, keyer, channel, 43));
    // Without noise the QRM, fading and jitter alone still follow the seed.
    channel.snrDb.reset();
    EXPECT_EQ(KeyAndDegrade(text, keyer, channel, 5), KeyAndDegrade(text, keyer, channel, 5));
    EXPECT_NE(KeyAndDegrade(text, keyer, channel, 5), KeyAndDegrade(text, keyer, channel, 6));
}

} // namespace
} // namespace kestivo::cwgen
