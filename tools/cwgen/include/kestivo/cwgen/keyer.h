// Keys a Morse keying into a tone: the envelope with raised-cosine edges and
// random timing errors, and the tone as an analytic (complex) signal, so
// that the channel can shift its frequency without a filter.
#pragma once

#include "kestivo/cwgen/morse.h"

#include <complex>
#include <random>
#include <span>
#include <vector>

namespace kestivo::cwgen {

struct KeyerOptions {
    double wpm = 20;
    double toneHz = 700;
    double riseMs = 5;        // each edge, 0 to full, as half a cosine period
    int sampleRate = 8000;    // 8,000 to 48,000
    double jitter = 0;        // standard deviation of each stretch's length, as a share of it
    double leadSeconds = 0.5; // silence before the first element
};

// The key-down envelope, 0 to 1, one value per sample: `leadSeconds` of
// silence, the keying, and the last edge's fall. A stretch keeps at least a
// quarter of its length whatever the jitter draws.
std::vector<float> KeyEnvelope(std::span<const KeyStretch> keying, const KeyerOptions& options,
                               std::mt19937_64& random);

// envelope * exp(j 2 pi toneHz t): a tone of amplitude 1 when the key is down.
std::vector<std::complex<float>> AnalyticTone(std::span<const float> envelope, double toneHz,
                                              int sampleRate);

// The analytic signal of a real recording (a Hilbert transformer of 255
// taps, centred: good above about 100 Hz at 8 kHz), in step with it.
std::vector<std::complex<float>> AnalyticFromReal(std::span<const float> samples);

// The amplitude of the key-down tone in an analytic signal: the mean
// magnitude of the samples above 70 % of the largest (the flat tops of the
// elements). 0 for silence.
double KeyDownAmplitude(std::span<const std::complex<float>> signal);

} // namespace kestivo::cwgen
