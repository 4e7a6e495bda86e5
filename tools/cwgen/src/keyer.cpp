#include "kestivo/cwgen/keyer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestivo::cwgen {

namespace {

struct Element {
    double on;  // key down, seconds
    double off; // key up
};

// The gain of one element at time t: half a cosine up from `on`, flat, half a
// cosine down from `off`; the fall starts where the rise had come to when an
// element is shorter than its edge.
double ElementGain(const Element& e, double t, double rise) {
    if (t <= e.on || t >= e.off + rise)
        return 0;
    const double up =
        t < e.on + rise ? 0.5 - 0.5 * std::cos(std::numbers::pi * (t - e.on) / rise) : 1;
    const double down = t > e.off ? 0.5 + 0.5 * std::cos(std::numbers::pi * (t - e.off) / rise) : 1;
    return std::min(up, down);
}

} // namespace

std::vector<float> KeyEnvelope(std::span<const KeyStretch> keying, const KeyerOptions& options,
                               std::mt19937_64& random) {
    const double dot = DotSeconds(options.wpm);
    const double rise = std::max(options.riseMs / 1000, 1e-6);
    std::normal_distribution<double> error(0, 1);
    std::vector<Element> elements;
    double t = options.leadSeconds;
    for (const KeyStretch& s : keying) {
        const double nominal = s.units * dot;
        double length = nominal;
        if (options.jitter > 0)
            length = std::max(nominal * (1 + options.jitter * error(random)), nominal / 4);
        if (s.keyDown)
            elements.push_back({t, t + length});
        t += length;
    }
    const double fs = options.sampleRate;
    const auto count = static_cast<std::size_t>(std::ceil((t + rise) * fs));
    std::vector<float> envelope(count, 0.0f);
    for (const Element& e : elements) {
        const auto first = static_cast<std::size_t>(std::floor(e.on * fs));
        const auto last =
            std::min(count, static_cast<std::size_t>(std::ceil((e.off + rise) * fs)) + 1);
        for (std::size_t n = first; n < last; ++n)
            envelope[n] = static_cast<float>(ElementGain(e, static_cast<double>(n) / fs, rise));
    }
    return envelope;
}

std::vector<std::complex<float>> AnalyticTone(std::span<const float> envelope, double toneHz,
                                              int sampleRate) {
    std::vector<std::complex<float>> out(envelope.size());
    const double step = 2 * std::numbers::pi * toneHz / sampleRate;
    for (std::size_t n = 0; n < envelope.size(); ++n) {
        // The phase from n each time (not summed up) keeps the tone exact over an hour.
        const double phase = std::fmod(step * static_cast<double>(n), 2 * std::numbers::pi);
        out[n] = std::polar(envelope[n], static_cast<float>(phase));
    }
    return out;
}

std::vector<std::complex<float>> AnalyticFromReal(std::span<const float> samples) {
    constexpr int kTaps = 255;
    constexpr int kHalf = kTaps / 2;
    // Ideal Hilbert transformer 2 / (pi k) at odd k, Blackman window.
    std::vector<double> taps(kTaps, 0.0);
    for (int i = 0; i < kTaps; ++i) {
        const int k = i - kHalf;
        if (k % 2 == 0)
            continue;
        const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (kTaps - 1)) +
                         0.08 * std::cos(4 * std::numbers::pi * i / (kTaps - 1));
        taps[static_cast<std::size_t>(i)] = 2 / (std::numbers::pi * k) * w;
    }
    const auto n = static_cast<long>(samples.size());
    std::vector<std::complex<float>> out(samples.size());
    for (long i = 0; i < n; ++i) {
        double imag = 0;
        // Only the taps at odd offsets from the centre are not 0.
        for (int j = (kHalf + 1) % 2; j < kTaps; j += 2) {
            const long at = i + kHalf - j;
            if (at >= 0 && at < n)
                imag += taps[static_cast<std::size_t>(j)] * samples[static_cast<std::size_t>(at)];
        }
        out[static_cast<std::size_t>(i)] = {samples[static_cast<std::size_t>(i)],
                                            static_cast<float>(imag)};
    }
    return out;
}

double KeyDownAmplitude(std::span<const std::complex<float>> signal) {
    double largest = 0;
    for (const auto& z : signal)
        largest = std::max(largest, static_cast<double>(std::abs(z)));
    if (largest == 0)
        return 0;
    double sum = 0;
    std::size_t count = 0;
    for (const auto& z : signal) {
        const double a = std::abs(z);
        if (a > 0.7 * largest) {
            sum += a;
            ++count;
        }
    }
    return sum / static_cast<double>(count);
}

} // namespace kestivo::cwgen
