// What the path between the satellite and the receiver does to the keyed
// tone: drift, fading, a second CW signal (QRM) and white Gaussian noise.
//
// Levels count from the wanted signal's key-down tone: amplitude 1, power
// 1/2. The SNR is that power over the noise power in a 2,500 Hz band: white
// noise of total power P spreads over fs/2, so the band holds
// P * 2500 / (fs / 2).
#pragma once

#include "kestivo/cwgen/keyer.h"

#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestivo::cwgen {

inline constexpr double kNoiseBandHz = 2500;

struct ChannelOptions {
    double driftHzPerS = 0; // the tone moves linearly from its start
    double fadeDepthDb = 0; // 0: no fading
    double fadeRateHz = 0.1;
    std::optional<double> snrDb;       // none: no noise
    std::optional<double> qrmOffsetHz; // none: no QRM
    double qrmLevelDb = 0;             // the QRM's key-down level over the wanted one
};

// The gain in dB of the fading at time t: a cosine of `fadeRateHz` swinging
// between +depth/2 and -depth/2 around the stated level (so the stated SNR is
// the mean in dB), starting at `phase` radians.
double FadeGainDb(const ChannelOptions& channel, double t, double phase);

// The frequency offset of the drifting tone at time t: driftHzPerS * t.
double DriftOffsetHz(const ChannelOptions& channel, double t);

// The noise's standard deviation for an SNR (dB) at a sample rate, for a
// key-down tone of amplitude 1.
double NoiseSigma(double snrDb, int sampleRate);

// The received real signal: `wanted` (analytic, key-down amplitude 1) drifted
// and faded, with the QRM (its own random text keyed by `keyer` at the offset
// from keyer.toneHz) and the noise added. Same inputs and seed, same output.
std::vector<float> Degrade(std::span<const std::complex<float>> wanted, const KeyerOptions& keyer,
                           const ChannelOptions& channel, std::uint64_t seed);

// Random text for the QRM: five-letter groups and call-sign-like words.
std::string RandomQrmText(std::uint64_t seed, int words);

// Scales `samples` so that the largest magnitude is `peak`; returns the gain.
double NormalisePeak(std::span<float> samples, double peak);

} // namespace kestivo::cwgen
