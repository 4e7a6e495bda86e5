// kestivo-cw-evidence: how much of the signal's energy the CW decoder's
// per-frame evidence keeps. Random beacon passes are keyed and degraded
// (tools/cwgen), one channel of the decoder reads them from the true tone,
// and the log-likelihood ratios it gives each frame are summed over every
// dot and every element gap of the known keying. The spread of those sums
// gives the deflection d = (mean over dots - mean over gaps) / sd, and
// d^2 / 2 is the Es/N0 at which an ideal (coherent, matched) detector would
// separate them as well: the effective Es/N0, printed beside the dot's
// true Es/N0 (key-down power over N0 times the dot's length).
#include "channel.h"
#include "timing.h"

#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/channel.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/cwgen/keyer.h"
#include "kestivo/cwgen/morse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

struct Options {
    double wpm = 20, snr = -12, drift = 0, fadeDepth = 0, fadeRate = 0.1, tone = 700, offset = 0;
    int passes = 4;
    bool fixedUnit = false; // the dot length given, not estimated
    // Each element starts at a phase of its own, as a keyer that starts its
    // tone afresh for every element (not a running oscillator keyed).
    bool elementPhase = false;
    bool follow = true; // the channel's oscillator follows the tone
    std::uint64_t seed = 1;
};

struct Sums {
    std::vector<double> dots, gaps;
    double toneError2 = 0, toneCount = 0;
    double levelRatio = 0, levelCount = 0; // the tone's level over noise, as estimated
};

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (const double x : v)
        s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

double Variance(const std::vector<double>& v) {
    const double m = Mean(v);
    double s = 0;
    for (const double x : v)
        s += (x - m) * (x - m);
    return v.size() < 2 ? 0 : s / static_cast<double>(v.size() - 1);
}

// One pass: the frames' ratios, lined up with the keying (the channel's delay
// found as the lag that best matches ratios to key-down), summed per element.
void OnePass(const Options& o, std::uint64_t seed, Sums& sums) {
    using namespace kestivo;
    const cwgen::BeaconPass pass = cwgen::RandomBeaconPass(seed, 6, 8);
    cwgen::KeyerOptions keyer;
    keyer.wpm = o.wpm;
    keyer.toneHz = o.tone;
    keyer.sampleRate = 8000;
    keyer.leadSeconds = 3;
    std::mt19937_64 random(cwgen::SeedStream(seed, 1));
    const std::vector<float> envelope =
        cwgen::KeyEnvelope(cwgen::KeyText(pass.text), keyer, random);
    cwgen::ChannelOptions channel;
    channel.snrDb = o.snr;
    channel.driftHzPerS = o.drift;
    channel.fadeDepthDb = o.fadeDepth;
    channel.fadeRateHz = o.fadeRate;
    std::vector<std::complex<float>> tone = cwgen::AnalyticTone(envelope, o.tone, 8000);
    if (o.elementPhase) {
        std::uniform_real_distribution<float> angle(0, 2 * std::numbers::pi_v<float>);
        std::complex<float> turn = 1;
        for (std::size_t n = 0; n < tone.size(); ++n) {
            if (envelope[n] > 0 && (n == 0 || envelope[n - 1] == 0))
                turn = std::polar(1.0f, angle(random));
            tone[n] *= turn;
        }
    }
    std::vector<float> audio = cwgen::Degrade(tone, keyer, channel, cwgen::SeedStream(seed, 2));

    cw::Channel decoder(8000, o.tone + o.offset, 0, o.follow);
    if (o.fixedUnit)
        decoder.Timing().FixUnit(cwgen::DotSeconds(o.wpm) * 250);
    std::vector<float> llr;
    decoder.Timing().SetEvidenceProbe([&](std::int64_t first, std::span<const float> values) {
        llr.resize(static_cast<std::size_t>(first) + values.size());
        std::copy(values.begin(), values.end(), llr.begin() + first);
    });
    // The oscillator's error, sampled every 0.1 s once the keying has begun.
    for (std::size_t at = 0; at < audio.size(); at += 800) {
        const std::size_t n = std::min<std::size_t>(800, audio.size() - at);
        decoder.Feed(audio.data() + at, n);
        const double t = static_cast<double>(at + n) / 8000;
        if (t > keyer.leadSeconds + 1) {
            const double e = decoder.ToneHz() - (o.tone + o.drift * t);
            sums.toneError2 += e * e;
            sums.toneCount += 1;
        }
    }
    decoder.Finish();
    sums.levelRatio += decoder.Timing().SignalToNoise();
    sums.levelCount += 1;

    // Key-down per frame (250 Hz), and the runs of the keying.
    const std::size_t frames = envelope.size() / 32;
    std::vector<int> down(frames);
    for (std::size_t f = 0; f < frames; ++f)
        down[f] = envelope[f * 32 + 16] > 0.5f ? 1 : 0;
    int lag = 0;
    double bestMatch = -1e300;
    for (int l = 0; l < 50; ++l) {
        double m = 0;
        for (std::size_t f = 0; f < frames && f + static_cast<std::size_t>(l) < llr.size(); ++f)
            m += (2 * down[f] - 1) * llr[f + static_cast<std::size_t>(l)];
        if (m > bestMatch)
            bestMatch = m, lag = l;
    }
    const double unit = cwgen::DotSeconds(o.wpm) * 250;
    std::size_t start = 0;
    for (std::size_t f = 1; f <= frames; ++f) {
        if (f < frames && down[f] == down[start])
            continue;
        const double length = static_cast<double>(f - start);
        const bool one = std::abs(length - unit) < 0.5 * unit;
        bool before = start > 0, after = f < frames;
        if (one && before && after && start + static_cast<std::size_t>(lag) + 1 < llr.size() &&
            f + static_cast<std::size_t>(lag) <= llr.size()) {
            double s = 0;
            for (std::size_t i = start; i < f; ++i)
                s += llr[i + static_cast<std::size_t>(lag)];
            (down[start] ? sums.dots : sums.gaps).push_back(s);
        }
        start = f;
    }
}

bool Arg(int& i, int argc, char** argv, const char* name, double& value) {
    if (std::strcmp(argv[i], name) != 0 || i + 1 >= argc)
        return false;
    value = std::atof(argv[++i]);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        double v = 0;
        if (Arg(i, argc, argv, "--wpm", o.wpm) || Arg(i, argc, argv, "--snr", o.snr) ||
            Arg(i, argc, argv, "--drift", o.drift) ||
            Arg(i, argc, argv, "--fade-depth", o.fadeDepth) ||
            Arg(i, argc, argv, "--fade-rate", o.fadeRate) || Arg(i, argc, argv, "--tone", o.tone) ||
            Arg(i, argc, argv, "--offset", o.offset))
            continue;
        if (std::strcmp(argv[i], "--fixed-unit") == 0) {
            o.fixedUnit = true;
            continue;
        }
        if (std::strcmp(argv[i], "--no-follow") == 0) {
            o.follow = false;
            continue;
        }
        if (std::strcmp(argv[i], "--element-phase") == 0) {
            o.elementPhase = true;
            continue;
        }
        if (Arg(i, argc, argv, "--passes", v)) {
            o.passes = std::max(1, static_cast<int>(v));
            continue;
        }
        if (Arg(i, argc, argv, "--seed", v)) {
            o.seed = static_cast<std::uint64_t>(v);
            continue;
        }
        std::fprintf(stderr, "Usage: kestivo-cw-evidence [--wpm N] [--snr DB] [--drift HZ_PER_S]\n"
                             "  [--fade-depth DB] [--fade-rate HZ] [--tone HZ] [--offset HZ]\n"
                             "  [--passes N] [--seed N] [--fixed-unit] [--element-phase]\n"
                             "  [--no-follow]\n"
                             "The effective Es/N0 of the decoder's per-frame evidence over dots\n"
                             "against the dot's true Es/N0 (--offset: the channel starts this\n"
                             "far from the tone; --fixed-unit: the dot length is given, not\n"
                             "estimated; --element-phase: each element keyed at a phase of its\n"
                             "own, as a keyer that starts its tone afresh; --no-follow: the\n"
                             "channel's oscillator stays where it starts).\n");
        return 2;
    }
    Sums sums;
    for (int p = 0; p < o.passes; ++p)
        OnePass(o, o.seed * 1000 + static_cast<std::uint64_t>(p), sums);
    const double sd = std::sqrt((Variance(sums.dots) + Variance(sums.gaps)) / 2);
    const double d = sd > 0 ? (Mean(sums.dots) - Mean(sums.gaps)) / sd : 0;
    const double trueEsN0 = o.snr + 10 * std::log10(kestivo::cwgen::kNoiseBandHz) +
                            10 * std::log10(kestivo::cwgen::DotSeconds(o.wpm));
    auto share = [](const std::vector<double>& v, bool above) {
        double n = 0;
        for (const double x : v)
            n += (above ? x > 0 : x < 0) ? 1 : 0;
        return v.empty() ? 0 : 100 * n / static_cast<double>(v.size());
    };
    std::printf("dots %zu gaps %zu  true Es/N0 %.1f dB  effective %.1f dB  (d %.2f)  "
                "dots below 0 %.1f %%  gaps above 0 %.1f %%  tone error rms %.2f Hz  "
                "level/noise %.2f\n",
                sums.dots.size(), sums.gaps.size(), trueEsN0,
                d > 0 ? 10 * std::log10(d * d / 2) : -99.0, d, share(sums.dots, false),
                share(sums.gaps, true), std::sqrt(sums.toneError2 / std::max(1.0, sums.toneCount)),
                sums.levelRatio / std::max(1.0, sums.levelCount));
    return 0;
}
