// The timing search's per-frame evidence: a keyed carrier whose phase holds
// is weighed coherently, so that the evidence summed over each dot stands
// further from the evidence summed over each element gap than power alone
// can set them (the Rician density: about 4.0 standard deviations at a
// frame's SNR of 0 dB, where the ideal coherent receiver reaches 5.5), and a
// frequency left over after the oscillator does not undo that. In a weak
// tone the phase comes from half a second of marks, and the evidence stands
// further apart than from the marks of 60 ms; where each element is keyed at
// a phase of its own, from the mark's own frames.
#include "carrier_phase.h"
#include "channel.h"
#include "keyed_pass.h"
#include "timing.h"

#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/channel.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/cwgen/keyer.h"
#include "kestivo/cwgen/morse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <deque>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr double kFrameRate = 250;
constexpr int kUnit = 15; // frames: 20 WPM

// Key-down per frame for a text, after a second of silence.
std::vector<int> Keying(const char* text) {
    std::vector<int> down(250, 0);
    for (const auto& s : kestivo::cwgen::KeyText(text))
        down.insert(down.end(), static_cast<std::size_t>(s.units * kUnit), s.keyDown ? 1 : 0);
    return down;
}

// The evidence summed over each dot and over each element gap of the keying.
struct ElementSums {
    std::vector<double> dots, gaps;
};

// `mostLag`: the frames by which the ratios may lag the keying (the channel's
// filters add their delay to the coherent sums').
ElementSums SumOverElements(const std::vector<int>& down, const std::vector<float>& llr,
                            int mostLag = 10) {
    // The frames' coherent sums end at their frame: they lag the keying a little.
    int lag = 0;
    double bestMatch = -1e300;
    for (int l = 0; l < mostLag; ++l) {
        double m = 0;
        for (std::size_t f = 0; f + static_cast<std::size_t>(l) < llr.size() && f < down.size();
             ++f)
            m += (2 * down[f] - 1) * llr[f + static_cast<std::size_t>(l)];
        if (m > bestMatch)
            bestMatch = m, lag = l;
    }
    ElementSums sums;
    std::size_t start = 0;
    for (std::size_t f = 1; f <= down.size(); ++f) {
        if (f < down.size() && down[f] == down[start])
            continue;
        // One dot long, give or take a keyer's jitter.
        const bool one = std::abs(static_cast<int>(f - start) - kUnit) <= kUnit / 4;
        if (one && start > 0 && f + static_cast<std::size_t>(lag) <= llr.size()) {
            double s = 0;
            for (std::size_t i = start; i < f; ++i)
                s += llr[i + static_cast<std::size_t>(lag)];
            (down[start] ? sums.dots : sums.gaps).push_back(s);
        }
        start = f;
    }
    return sums;
}

// Deflection of the evidence summed over each dot against each element gap:
// (mean over dots - mean over gaps) / their pooled spread.
double Deflection(const ElementSums& sums) {
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (const double x : v)
            s += x;
        return s / static_cast<double>(v.size());
    };
    auto variance = [&](const std::vector<double>& v) {
        const double m = mean(v);
        double s = 0;
        for (const double x : v)
            s += (x - m) * (x - m);
        return s / static_cast<double>(v.size() - 1);
    };
    return (mean(sums.dots) - mean(sums.gaps)) /
           std::sqrt((variance(sums.dots) + variance(sums.gaps)) / 2);
}

// The sums for a carrier of `snr` (key-down power over the noise power of
// one frame), `offsetHz` from the oscillator, its phase held (or, with
// `elementPhase`, drawn afresh at each element's start, as a keyer that
// starts its tone anew for every element), its level swinging `fadeDb` peak
// to peak (around `snr` in dB) every 10 s.
ElementSums KeyedEvidence(double snr, double offsetHz, double fadeDb, std::uint64_t seed,
                          bool elementPhase = false) {
    const std::vector<int> down = Keying("RU2VEZ = S1 80 40 C0 FF = M6 0A1 3F2 2 = RU2VEZ "
                                         "DA2ROV = M2 1A2 3F4 = S2 9A 21 8C D2 = DA2ROV");
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, std::sqrt(0.5));
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    kestivo::cw::TimingDecoder timing(kFrameRate);
    std::vector<float> llr;
    timing.SetEvidenceProbe([&](std::int64_t first, std::span<const float> values) {
        llr.resize(static_cast<std::size_t>(first) + values.size());
        std::copy(values.begin(), values.end(), llr.begin() + first);
    });
    double phase = angle(random);
    for (std::size_t n = 0; n < down.size(); ++n) {
        if (elementPhase && down[n] != 0 && (n == 0 || down[n - 1] == 0))
            phase = angle(random);
        const double turn =
            phase + 2 * std::numbers::pi * offsetHz * static_cast<double>(n) / kFrameRate;
        const double t = static_cast<double>(n) / kFrameRate;
        const double level =
            snr * std::pow(10, fadeDb / 2 * std::cos(0.2 * std::numbers::pi * t) / 10);
        const std::complex<double> tone = down[n] != 0 ? std::polar(std::sqrt(level), turn) : 0.0;
        const std::complex<double> z = tone + std::complex<double>(gauss(random), gauss(random));
        timing.AddFrame(std::complex<float>(z));
    }
    timing.Finish();
    return SumOverElements(down, llr);
}

struct CoherenceCase {
    const char* name;
    double snrDb;        // per frame
    double offsetHz;     // left over after the oscillator
    double leastAverage; // deflection, averaged over three seeds
    bool elementPhase = false;
};

class Evidence : public testing::TestWithParam<CoherenceCase> {};

TEST_P(Evidence, HeldPhaseIsWeighedCoherently) {
    const CoherenceCase& c = GetParam();
    const double snr = std::pow(10, c.snrDb / 10);
    double sum = 0;
    for (std::uint64_t seed = 1; seed <= 3; ++seed)
        sum += Deflection(KeyedEvidence(snr, c.offsetHz, 0, seed, c.elementPhase));
    EXPECT_GT(sum / 3, c.leastAverage);
}

// Power alone gave 4.87, 4.01, 3.73, 4.03 and 2.42 here (built by GCC at
// -O2). The sanitizer build (clang, -O1) reads the phase-weighed evidence a
// little lower: 4.15 for "weak" and 1.94 for "weaker", a floor; "strong"
// reads 5.25 (5.08 in the sanitizer build) since a steady tone's marks may
// stand only as far below the level as the levels range. With the
// phase taken over half a second of marks "weaker_offset" reads 3.0 (2.44
// in the sanitizer build); over 60 ms it read 2.1. Elements keyed at phases
// of their own ("afresh") read 1.49, 0.77 and 0.51 while every frame was
// weighed against the half second's phase, which points anywhere there; read
// against each mark's own phase once the keying shows it, 3.7, 1.9 and 1.9.
INSTANTIATE_TEST_SUITE_P(Timing, Evidence,
                         testing::Values(CoherenceCase{"strong", 1.5, 0, 5.0},
                                         CoherenceCase{"weak", 0, 0, 4.1},
                                         CoherenceCase{"weak_offset", 0, 3, 3.95},
                                         CoherenceCase{"weak_offset_down", 0, -4, 4.2},
                                         CoherenceCase{"weaker", -3, 0, 1.9},
                                         CoherenceCase{"weaker_offset", -3, 2.5, 2.3},
                                         CoherenceCase{"weak_afresh", 0, 0, 3.0, true},
                                         CoherenceCase{"weaker_afresh", -3, 0, 1.5, true},
                                         CoherenceCase{"weaker_afresh_offset", -3, 2.5, 1.5, true}),
                         [](const testing::TestParamInfo<CoherenceCase>& info) {
                             return std::string(info.param.name);
                         });

// Through a fade the tone's level is followed: the dots of its trough still
// read as marks (the evidence over a dot above 0), and the gaps at its peak
// as gaps.
struct FadeCase {
    const char* name;
    double snrDb;    // per frame, the fade's mean in dB
    double fadeDb;   // peak to peak
    double mostLost; // dots below 0 and gaps above 0 over half of all elements
};

class FadingEvidence : public testing::TestWithParam<FadeCase> {};

TEST_P(FadingEvidence, LevelFollowsTheFade) {
    const FadeCase& c = GetParam();
    double wrong = 0, count = 0;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const ElementSums sums = KeyedEvidence(std::pow(10, c.snrDb / 10), 0, c.fadeDb, seed);
        for (const double s : sums.dots)
            wrong += s < 0 ? 1 : 0;
        for (const double s : sums.gaps)
            wrong += s > 0 ? 1 : 0;
        count += static_cast<double>(sums.dots.size() + sums.gaps.size()) / 2;
    }
    EXPECT_LT(wrong / count, c.mostLost) << "wrong " << wrong << " of " << 2 * count;
}

// A level estimated over the whole window rather than the marks nearby
// lost 0.032, 0.29 and 0.33 here; one leaning on the window's level where
// the marks nearby were few lost 0.25 and 0.31 in the fades (0.15 and 0.21
// leaning on the marks within two seconds).
INSTANTIATE_TEST_SUITE_P(Timing, FadingEvidence,
                         testing::Values(FadeCase{"steady", 0, 0, 0.06},
                                         FadeCase{"fade_10_dB", 0, 10, 0.2},
                                         FadeCase{"fade_16_dB", 3, 16, 0.26}),
                         [](const testing::TestParamInfo<FadeCase>& info) {
                             return std::string(info.param.name);
                         });

// A steady tone's gap counts against a mark by its power: the allowance for
// a mark standing below the level (a fade deeper than the level follows)
// narrows where the levels hold, so the evidence over a gap falls with the
// tone's strength; where the tone fades it stays wide, and the trough's dots
// still read as marks.
struct GapCase {
    const char* name;
    double snrDb;    // per frame, the fade's mean in dB
    double fadeDb;   // peak to peak
    double mostGap;  // the evidence over an element gap, averaged
    double mostLost; // dots below 0 and gaps above 0 over half of all elements
};

class GapEvidence : public testing::TestWithParam<GapCase> {};

TEST_P(GapEvidence, GapCountsByTheSteadyTonesPower) {
    const GapCase& c = GetParam();
    double gap = 0, gaps = 0, wrong = 0, count = 0;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const ElementSums sums = KeyedEvidence(std::pow(10, c.snrDb / 10), 0, c.fadeDb, seed);
        for (const double s : sums.dots)
            wrong += s < 0 ? 1 : 0;
        for (const double s : sums.gaps) {
            wrong += s > 0 ? 1 : 0;
            gap += s;
        }
        gaps += static_cast<double>(sums.gaps.size());
        count += static_cast<double>(sums.dots.size() + sums.gaps.size()) / 2;
    }
    EXPECT_LT(gap / gaps, c.mostGap);
    EXPECT_LT(wrong / count, c.mostLost) << "wrong " << wrong << " of " << 2 * count;
}

// With an allowance of four octaves always, a gap read -7.5 and -9.5 in the
// steady tones (the strong tone's gap barely more than the weaker's); with
// one octave, -9.6 and -22.9.
INSTANTIATE_TEST_SUITE_P(Timing, GapEvidence,
                         testing::Values(GapCase{"steady", 4, 0, -8.5, 0.01},
                                         GapCase{"steady_strong", 8, 0, -18, 0.01},
                                         GapCase{"fade_12_dB", 6, 12, 0, 0.02}),
                         [](const testing::TestParamInfo<GapCase>& info) {
                             return std::string(info.param.name);
                         });

// Through the channel, whose oscillator follows the tone: in a weak tone it
// swings by a few hertz over a second or two (and the drift rate it learns
// from noise more), and the marks' phase over a second, as it mixed them,
// wandered with it. The timing search reads them as a steady oscillator
// would have mixed them, which takes on a drift once the follower is sure
// of it: a drifting tone's phase still holds.
struct ChannelCase {
    const char* name;
    double snrDb; // in 2,500 Hz
    double driftHzPerS;
    double leastAverage; // deflection over three passes
};

class ChannelEvidence : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelEvidence, FollowerSwingsDoNotTurnThePhase) {
    using namespace kestivo;
    const ChannelCase& c = GetParam();
    constexpr double kTone = 700;
    double sum = 0;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const cwtest::KeyedPass pass =
            cwtest::KeyPass(seed, kTone, 4, 5, c.snrDb, c.driftHzPerS, 30);
        const std::vector<float>& audio = pass.audio;
        const std::vector<float>& envelope = pass.envelope;
        cw::Channel decoder(8000, kTone + c.driftHzPerS * pass.leadSeconds, 0, true);
        std::vector<float> llr;
        decoder.Timing().SetEvidenceProbe([&](std::int64_t first, std::span<const float> values) {
            llr.resize(static_cast<std::size_t>(first) + values.size());
            std::copy(values.begin(), values.end(), llr.begin() + first);
        });
        decoder.Feed(audio.data(), audio.size());
        decoder.Finish();
        std::vector<int> down(audio.size() / 32); // key-down per 250 Hz frame
        for (std::size_t f = 0; f < down.size(); ++f)
            down[f] = envelope[f * 32 + 16] > 0.5f ? 1 : 0;
        sum += Deflection(SumOverElements(down, llr, 30));
    }
    EXPECT_GT(sum / 3, c.leastAverage);
}

// Read as the follower mixed them (and the frequency from half a second of
// marks), "weakest" gave 1.30 and "weak" 3.33; read as a steady oscillator
// mixes them 1.73 and 3.86, and with the mean frequency of its turn over
// the window taken out 2.06 and 3.84 (built by GCC at -O2); against a
// reference fitted to the follower over the window 2.46 and 3.85 (with the
// phase from 0.75 s where the marks within 2 s peak higher, the 10 s steady
// oscillator read 2.29 and 3.52). The fast drifting tones are read as the
// follower mixes them either way: 2.77 and 4.77 (a steady oscillator that
// lagged the drift or took on the drift rate the follower learnt gave 2.59
// for "weak_drifting"). Drifting 1 Hz/s, which the follower is not sure
// of, 2.72 and 1.09 against a reference that ramps where the marks fit it
// better.
INSTANTIATE_TEST_SUITE_P(Timing, ChannelEvidence,
                         testing::Values(ChannelCase{"weakest", -15, 0, 1.5},
                                         ChannelCase{"weak", -12, 0, 3.55},
                                         ChannelCase{"weak_drifting", -12, 10, 2.5},
                                         ChannelCase{"weak_drifting_slowly", -12, 1, 2.6},
                                         ChannelCase{"weakest_drifting_slowly", -15, 1, 0.95},
                                         ChannelCase{"drifting", -9, 10, 4.4}),
                         [](const testing::TestParamInfo<ChannelCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

// How coherent the keying looks, from the marks' periodogram over half a
// second either way against each mark's own power: a running oscillator
// keyed stands well above a keyer that starts each element at a phase of its
// own, even where each sum stands near the noise; a frequency left over
// changes neither.
struct KeyingCase {
    const char* name;
    bool elementPhase;
    double snrDb;    // per frame
    double offsetHz; // left over after the oscillator
    double least, most;
};

namespace {

// A keyed tone's sums over kLag frames in unit noise, each mark's frames
// numbered, and the tone's true phase at each frame: a running oscillator
// (or each element afresh) at `offsetHz` from the channel's, drifting by
// `driftHzPerS`; with `mixer`, mixed down by its phase at each frame (the
// true phase stays the tone's own).
constexpr int kLag = 5; // frames one sum spans, a third of a dot

struct WeakTone {
    std::deque<std::complex<float>> sums;
    std::vector<std::uint8_t> mark;
    std::vector<double> phase;
};

WeakTone KeyedSums(const std::vector<int>& down, double snrDb, double offsetHz, double driftHzPerS,
                   bool elementPhase, const std::vector<double>* mixer = nullptr,
                   std::uint64_t seed = 7) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, std::sqrt(0.5));
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    const double amplitude = std::sqrt(std::pow(10, snrDb / 10));
    WeakTone tone;
    tone.mark.assign(down.size(), 0);
    std::vector<std::complex<double>> recent(kLag, 0);
    double phase = 0;
    std::uint8_t id = 0;
    for (std::size_t n = 0; n < down.size(); ++n) {
        if (down[n] != 0 && (n == 0 || down[n - 1] == 0)) {
            id = static_cast<std::uint8_t>(id % 255 + 1);
            if (elementPhase)
                phase = angle(random);
        }
        const double t = static_cast<double>(n) / kFrameRate;
        const double turn = phase + 2 * std::numbers::pi * (offsetHz * t + driftHzPerS * t * t / 2);
        tone.phase.push_back(turn);
        const double mixed = mixer != nullptr ? turn - (*mixer)[n] : turn;
        recent[n % kLag] = (down[n] != 0 ? std::polar(amplitude, mixed) : 0.0) +
                           std::complex<double>(gauss(random), gauss(random));
        std::complex<double> sum = 0;
        for (const std::complex<double>& r : recent)
            sum += r;
        tone.sums.push_back(std::complex<float>(sum / static_cast<double>(kLag)));
        tone.mark[n] = down[n] != 0 ? id : 0;
    }
    return tone;
}

} // namespace

class KeyingCoherence : public testing::TestWithParam<KeyingCase> {};

TEST_P(KeyingCoherence, RunningOscillatorStandsApart) {
    const KeyingCase& c = GetParam();
    const std::vector<int> down = Keying("RU2VEZ = S1 80 40 C0 FF = M6 0A1 3F2 2 = RU2VEZ");
    WeakTone tone = KeyedSums(down, c.snrDb, c.offsetHz, 0, c.elementPhase);
    std::deque<std::complex<float>>& sums = tone.sums;
    std::vector<std::uint8_t>& mark = tone.mark;
    std::vector<std::complex<float>> phases(down.size());
    const kestivo::cw::PhaseInput in{&sums, &mark, kLag, 1.0 / kLag};
    const std::optional<double> coherence =
        kestivo::cw::PhaseFromLongMarks(in, {125, 125, kFrameRate, 8, 0.25}, phases);
    ASSERT_TRUE(coherence.has_value());
    EXPECT_GT(*coherence, c.least);
    EXPECT_LT(*coherence, c.most);
}

INSTANTIATE_TEST_SUITE_P(CarrierPhase, KeyingCoherence,
                         testing::Values(KeyingCase{"running", false, 3, 0, 0.7, 1.01},
                                         KeyingCase{"running_weak", false, -3, 0, 0.5, 1.01},
                                         KeyingCase{"running_offset", false, -3, 2.5, 0.5, 1.01},
                                         KeyingCase{"afresh", true, 3, 0, -0.25, 0.25},
                                         KeyingCase{"afresh_weak", true, -3, 0, -0.25, 0.25},
                                         KeyingCase{"afresh_offset", true, -3, 2.5, -0.25, 0.25}),
                         [](const testing::TestParamInfo<KeyingCase>& info) {
                             return std::string(info.param.name);
                         });

// A weak steady tone's phase read over the longer windows where they peak
// higher (LongWindow::steadyHalf) stands nearer the true phase than over
// the shorter ones alone; a drifting tone's keeps the shorter windows and
// loses little to the longer. The mean cosine of the error over key-down
// frames, with and without the longer windows, over four noises (0.92 and
// 0.89 against 0.73 steady; 0.35 against 0.36 drifting, 0.35 against 0.37
// in the clang build, where one noise alone had read 0.45 against 0.48).
struct SteadyCase {
    const char* name;
    double offsetHz, driftHzPerS;
    double leastGain; // in the mean cosine, with the longer windows
};

class SteadyPhase : public testing::TestWithParam<SteadyCase> {};

constexpr int kSteadySeeds = 4;

TEST_P(SteadyPhase, LongerWindowsWhereTheToneHolds) {
    const SteadyCase& c = GetParam();
    std::vector<int> down;
    for (const char* text : {"RU2VEZ = S1 80 40 C0 FF = M6 0A1 3F2 2 = RU2VEZ",
                             "DA2ROV = M2 1F 07 = S2 A0 44 = DA2ROV"}) {
        const std::vector<int> more = Keying(text);
        down.insert(down.end(), more.begin(), more.end());
    }
    // Over a few noises: whether the longer windows are taken turns on a
    // periodogram's peak, and one noise alone reads differently from one
    // compiler's rounding to another's.
    double shorter = 0, longer = 0;
    for (std::uint64_t seed = 7; seed < 7 + kSteadySeeds; ++seed) {
        const WeakTone tone = KeyedSums(down, -15, c.offsetHz, c.driftHzPerS, false, nullptr, seed);
        const kestivo::cw::PhaseInput in{&tone.sums, &tone.mark, kLag, 1.0 / kLag};
        auto agreement = [&](int steadyHalf) {
            std::vector<std::complex<float>> phases(down.size());
            kestivo::cw::PhaseFromLongMarks(in, {125, 250, kFrameRate, 8, 0.25, steadyHalf, 500},
                                            phases);
            double sum = 0;
            int count = 0;
            for (std::size_t n = 0; n < down.size(); ++n)
                if (down[n] != 0 && phases[n] != 0.0f) {
                    sum += std::cos(std::arg(phases[n]) - tone.phase[n]);
                    ++count;
                }
            return count > 0 ? sum / count / kSteadySeeds : 0.0;
        };
        shorter += agreement(0);
        longer += agreement(187);
    }
    EXPECT_GT(longer, shorter + c.leastGain) << "shorter " << shorter << " longer " << longer;
}

INSTANTIATE_TEST_SUITE_P(CarrierPhase, SteadyPhase,
                         testing::Values(SteadyCase{"steady", 0, 0, 0.1},
                                         SteadyCase{"steady_offset", 2.5, 0, 0.1},
                                         SteadyCase{"drifting", -6, 0.4, -0.03}),
                         [](const testing::TestParamInfo<SteadyCase>& info) {
                             return std::string(info.param.name);
                         });

// The reference the marks are read against (ReferenceTurns): the channel's
// follower wanders about the tone by a few hertz, and the turns it reports
// are fitted by a fixed frequency, or by a ramping one where the marks add
// up more coherently so. A tone drifting slowly (which the follower follows
// on average) reads its phase nearer the truth against the ramp; a steady
// one loses nothing to the choice. The mean cosine of the phase's error over
// key-down frames, with the choice against the fixed frequency alone (which
// read 0.90 and 0.84 drifting 1 Hz/s, against 0.98 with the choice; the
// ramp taken for a steady tone read 0.011 and 0.013 below the fixed one).
struct RampCase {
    const char* name;
    double snrDb; // per frame
    double driftHzPerS;
    double leastGain; // in the mean cosine, with the choice
};

class RampReference : public testing::TestWithParam<RampCase> {};

TEST_P(RampReference, DriftReadAgainstTheRamp) {
    const RampCase& c = GetParam();
    // A window's 8 s of keying.
    std::vector<int> down = Keying("RU2VEZ = S1 80 40 C0 FF = M6 0A1 3F2 2 = RU2VEZ");
    down.resize(2000);
    // The follower: the drift plus a wander of some 2 Hz over half a second;
    // it mixes the tone, and turns that far ahead of a fixed oscillator.
    std::mt19937_64 random(11);
    std::normal_distribution<double> gauss(0, 1);
    constexpr double kWanderHz = 2, kWanderSeconds = 0.5;
    const double keep = std::exp(-1 / (kWanderSeconds * kFrameRate));
    double wanderHz = 0, at = 0;
    std::vector<double> follower;
    std::deque<std::complex<float>> turns;
    for (std::size_t n = 0; n < down.size(); ++n) {
        const double t = static_cast<double>(n) / kFrameRate;
        wanderHz = keep * wanderHz + std::sqrt(1 - keep * keep) * kWanderHz * gauss(random);
        at += 2 * std::numbers::pi * (c.driftHzPerS * t + wanderHz) / kFrameRate;
        follower.push_back(at);
        turns.push_back(
            std::polar(1.0f, static_cast<float>(std::remainder(at, 2 * std::numbers::pi))));
    }
    const WeakTone tone = KeyedSums(down, c.snrDb, 0, c.driftHzPerS, false, &follower);
    const std::deque<std::complex<float>>& sums = tone.sums;
    const kestivo::cw::PhaseInput in{&sums, &tone.mark, kLag, 1.0 / kLag};
    const kestivo::cw::LongWindow window{125, 250, kFrameRate, 8, 0.25, 187, 500};
    auto agreement = [&](int rampLeast) {
        const std::vector<std::complex<float>> chosen =
            kestivo::cw::ReferenceTurns(in, turns, window, {rampLeast, 25, 1.0});
        std::deque<std::complex<float>> turned(sums);
        for (std::size_t n = 0; n < turned.size(); ++n)
            turned[n] *= chosen[n];
        std::vector<std::complex<float>> phases(down.size());
        kestivo::cw::PhaseFromLongMarks({&turned, &tone.mark, kLag, 1.0 / kLag}, window, phases);
        double sum = 0;
        int count = 0;
        for (std::size_t n = 0; n < down.size(); ++n)
            if (down[n] != 0 && phases[n] != 0.0f) {
                sum += std::cos(std::arg(phases[n] * std::conj(chosen[n])) - tone.phase[n] +
                                follower[n]);
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };
    const double fixed = agreement(std::numeric_limits<int>::max()), chosen = agreement(1000);
    EXPECT_GT(chosen, fixed + c.leastGain) << "fixed " << fixed << " chosen " << chosen;
}

INSTANTIATE_TEST_SUITE_P(
    CarrierPhase, RampReference,
    testing::Values(RampCase{"steady", -5, 0, -0.005}, RampCase{"steady_weaker", -8, 0, -0.005},
                    RampCase{"drifting", -5, 1, 0.04}, RampCase{"drifting_weaker", -8, 1, 0.04},
                    RampCase{"drifting_down", -5, -0.7, 0.01}),
    [](const testing::TestParamInfo<RampCase>& info) { return std::string(info.param.name); });
