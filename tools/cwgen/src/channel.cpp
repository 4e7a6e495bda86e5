/*
 * Simulates a radio channel over a keyed signal. Degrade takes the wanted signal in analytic form
 * and applies slow cosine fading and linear frequency drift to it. It then adds an interfering
 * keyed signal made of random text, adds Gaussian noise scaled to a target SNR, and returns real
 * samples. Each impairment draws from its own seed derived from the caller's seed. FadeGainDb,
 * DriftOffsetHz and NoiseSigma hold the formulas Degrade uses, so a caller can work out the same
 * values, as ToneAtEnd does with the drift.
 */
#include "kestivo/cwgen/channel.h"

#include "kestivo/cwgen/generate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace kestivo::cwgen {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Independent random streams, so that adding noise does not change the
// QRM's text and so on.
std::uint64_t Stream(std::uint64_t seed, std::uint64_t stream) {
    return SeedStream(seed, stream);
}

// Stream numbers fed to SeedStream with the channel seed; each impairment takes a different one.
enum : std::uint64_t { kFadeStream = 1, kQrmTextStream, kQrmKeyStream, kNoiseStream };

} // namespace

// Swings the gain by half the depth either side of 0 dB. For example, a 10 dB depth gives -5 to +5
// dB, which is a linear gain of about 0.56 to 1.78. A depth of zero or less means no fading.
double FadeGainDb(const ChannelOptions& channel, double t, double phase) {
    if (channel.fadeDepthDb <= 0)
        return 0;
    return channel.fadeDepthDb / 2 * std::cos(kTwoPi * channel.fadeRateHz * t + phase);
}

double DriftOffsetHz(const ChannelOptions& channel, double t) {
    return channel.driftHzPerS * t;
}

// A tone of unit amplitude has power 0.5. The wanted noise power in kNoiseBandHz is that power
// divided by 10^(snr/10), so 0.05 at 10 dB. White noise spreads its variance over fs/2, so the
// variance is scaled up by (fs/2)/kNoiseBandHz to leave that much inside the band.
double NoiseSigma(double snrDb, int sampleRate) {
    const double tonePower = 0.5;
    const double bandPower = tonePower / std::pow(10, snrDb / 10);
    return std::sqrt(bandPower * (sampleRate / 2.0) / kNoiseBandHz);
}

// The text is set by the seed alone, so asking for more words with the same seed extends the same
// text rather than changing it.
std::string RandomQrmText(std::uint64_t seed, int words) {
    std::mt19937_64 random(seed);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string digits = "0123456789";
    std::string text;
    for (int w = 0; w < words; ++w) {
        if (w != 0)
            text += ' ';
        if (random() % 3 == 0) { // a call sign: two letters, a digit, three letters
            text += letters[random() % 26];
            text += letters[random() % 26];
            text += digits[random() % 10];
            for (int i = 0; i < 3; ++i)
                text += letters[random() % 26];
        } else {
            for (int i = 0; i < 5; ++i)
                text += letters[random() % 26];
        }
    }
    return text;
}

std::vector<float> Degrade(std::span<const std::complex<float>> wanted, const KeyerOptions& keyer,
                           const ChannelOptions& channel, std::uint64_t seed) {
    const double fs = keyer.sampleRate;
    std::vector<float> out(wanted.size());

    std::mt19937_64 fadeRandom(Stream(seed, kFadeStream));
    const double fadePhase = std::uniform_real_distribution<double>(0, kTwoPi)(fadeRandom);
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        const double t = static_cast<double>(n) / fs;
        // The drift's phase is the integral of its offset: pi * rate * t^2.
        const double driftPhase = std::fmod(std::numbers::pi * channel.driftHzPerS * t * t, kTwoPi);
        const double gain = std::pow(10, FadeGainDb(channel, t, fadePhase) / 20);
        const std::complex<double> z(wanted[n].real(), wanted[n].imag());
        // Multiplying the analytic sample by e^(j*driftPhase) shifts its frequency, and the real
        // part is the audio. Only the wanted signal fades and drifts; the QRM and the noise do
        // not.
        out[n] = static_cast<float>(gain * (z * std::polar(1.0, driftPhase)).real());
    }

    // The QRM is keyed from sample 0 (no lead) at toneHz plus the offset. Its amplitude is
    // qrmLevelDb relative to a unit key-down amplitude.
    if (channel.qrmOffsetHz) {
        KeyerOptions qrmKeyer = keyer;
        qrmKeyer.toneHz = keyer.toneHz + *channel.qrmOffsetHz;
        qrmKeyer.leadSeconds = 0;
        const double amplitude = std::pow(10, channel.qrmLevelDb / 20);
        std::mt19937_64 keyRandom(Stream(seed, kQrmKeyStream));
        std::vector<float> envelope;
        // Enough words to cover the wanted signal: a word takes at most ~70
        // dots, so one word per 50 dots and then some more if still short.
        const double dots = static_cast<double>(out.size()) / fs / DotSeconds(keyer.wpm);
        int words = static_cast<int>(dots / 50) + 2;
        // If the keyed text still ends before the wanted signal, the word count doubles and the
        // keying is redone. Only the first out.size() samples of the envelope are used.
        for (;;) {
            const std::string text = RandomQrmText(Stream(seed, kQrmTextStream), words);
            envelope = KeyEnvelope(KeyText(text), qrmKeyer, keyRandom);
            if (envelope.size() >= out.size())
                break;
            words *= 2;
        }
        const double step = kTwoPi * qrmKeyer.toneHz / fs;
        for (std::size_t n = 0; n < out.size(); ++n)
            out[n] +=
                static_cast<float>(amplitude * envelope[n] *
                                   std::cos(std::fmod(step * static_cast<double>(n), kTwoPi)));
    }

    // Noise comes last, so the fading does not scale it.
    if (channel.snrDb) {
        std::mt19937_64 noiseRandom(Stream(seed, kNoiseStream));
        std::normal_distribution<double> noise(0, NoiseSigma(*channel.snrDb, keyer.sampleRate));
        for (float& x : out)
            x += static_cast<float>(noise(noiseRandom));
    }
    return out;
}

// Scales the samples so that the largest magnitude equals peak, and returns the gain used.
// All-zero input is left as it is, and the gain returned is 1.
double NormalisePeak(std::span<float> samples, double peak) {
    float largest = 0;
    for (float x : samples)
        largest = std::max(largest, std::abs(x));
    if (largest == 0)
        return 1;
    const double gain = peak / largest;
    for (float& x : samples)
        x = static_cast<float>(x * gain);
    return gain;
}

} // namespace kestivo::cwgen
