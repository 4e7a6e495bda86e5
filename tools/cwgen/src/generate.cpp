/*
 * Turns text or an existing recording into a degraded test signal. KeyAndDegrade keys the text
 * into an envelope, makes an analytic tone of it and passes that through Degrade. DegradeRecording
 * makes the recording analytic and scales it to unit key-down amplitude, so that channel levels
 * mean the same in both paths. Both normalise the output peak. Keying and channel each get their
 * own seed through SeedStream.
 */
#include "kestivo/cwgen/generate.h"

#include <random>
#include <stdexcept>

namespace kestivo::cwgen {

namespace {
// The keyer and the channel take different seeds, so changing channel settings leaves the keying
// jitter unchanged.
enum : std::uint64_t { kKeyerStream = 100, kChannelStream };
} // namespace

// The same seed and stream always give the same value. Adding 1 to the stream keeps stream 0 from
// adding nothing to the seed.
std::uint64_t SeedStream(std::uint64_t seed, std::uint64_t stream) {
    // splitmix64 of the seed and the stream number
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (stream + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::vector<float> KeyAndDegrade(const std::string& text, const KeyerOptions& keyer,
                                 const ChannelOptions& channel, std::uint64_t seed) {
    std::mt19937_64 random(SeedStream(seed, kKeyerStream));
    const std::vector<float> envelope = KeyEnvelope(KeyText(text), keyer, random);
    std::vector<float> out = Degrade(AnalyticTone(envelope, keyer.toneHz, keyer.sampleRate), keyer,
                                     channel, SeedStream(seed, kChannelStream));
    NormalisePeak(out, kOutputPeak);
    return out;
}

std::vector<float> DegradeRecording(const Audio& clean, KeyerOptions keyer,
                                    const ChannelOptions& channel, std::uint64_t seed) {
    // The recording's own rate replaces the keyer's, so that Degrade's time base matches the
    // samples. keyer is taken by value, so the caller's copy is not changed.
    keyer.sampleRate = clean.sampleRate;
    std::vector<std::complex<float>> wanted = AnalyticFromReal(clean.samples);
    const double amplitude = KeyDownAmplitude(wanted);
    // The amplitude is zero only when every sample is zero.
    if (amplitude <= 0)
        throw std::runtime_error("the recording is silent");
    for (auto& z : wanted)
        z /= static_cast<float>(amplitude);
    std::vector<float> out = Degrade(wanted, keyer, channel, SeedStream(seed, kChannelStream));
    NormalisePeak(out, kOutputPeak);
    return out;
}

// The tone after the given time of linear drift. For example, 700 Hz with 0.5 Hz/s over 60 s gives
// 730 Hz.
double ToneAtEnd(const KeyerOptions& keyer, const ChannelOptions& channel, double seconds) {
    return keyer.toneHz + DriftOffsetHz(channel, seconds);
}

} // namespace kestivo::cwgen
