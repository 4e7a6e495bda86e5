/*
 * Turns a stream of mono samples into waterfall rows. Feed keeps a sliding history of the last
 * size_ samples and counts samples since the last row. After each hop, MakeRow applies a scaled
 * Hann window, runs an FFTW real-to-complex plan and converts the bins from kLowHz to kHighHz into
 * dB in row_. The caller's sink then receives row_ as a span that the next row overwrites.
 */
#include "kestivo/ui/waterfall_rows.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestivo::ui {

// Holds FFTW-allocated buffers and a plan made for exactly those buffers; they are freed in
// reverse order.
struct WaterfallSpectrum::Fft {
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;

    explicit Fft(std::size_t n) {
        in = fftwf_alloc_real(n);
        // A real transform of n samples yields n/2 + 1 complex bins, from DC to Nyquist.
        out = fftwf_alloc_complex(n / 2 + 1);
        // ESTIMATE: planning costs nothing and leaves the arrays alone.
        plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    }
    ~Fft() {
        fftwf_destroy_plan(plan);
        fftwf_free(out);
        fftwf_free(in);
    }
};

namespace {

// The shortest power of two whose bins are at most 8 Hz wide.
std::size_t FftLength(double rate) {
    std::size_t n = 256;
    // For 48000 Hz: 48000/4096 ≈ 11.7 Hz is still too wide, 48000/8192 ≈ 5.9 Hz fits, so n = 8192.
    // Doubling stops at 65536 whatever the rate.
    while (rate / static_cast<double>(n) > 8.0 && n < (1u << 16))
        n *= 2;
    return n;
}

} // namespace

// The hop is the samples per row, rounded and at least 1, so Feed always makes progress.
WaterfallSpectrum::WaterfallSpectrum(double sampleRate)
    : rate_(sampleRate), size_(FftLength(sampleRate)),
      hop_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate_ * kRowSeconds)))),
      firstBin_(static_cast<std::size_t>(kLowHz / BinHz())), window_(size_), history_(size_, 0.0f),
      fft_(std::make_unique<Fft>(size_)) {
    // Capped at size_/2, the Nyquist bin and the last output index.
    const std::size_t lastBin =
        std::min(size_ / 2, static_cast<std::size_t>(std::ceil(kHighHz / BinHz())));
    row_.resize(lastBin - firstBin_ + 1);
    // A Hann window, scaled so that a full-scale sine on a bin reads 0 dB.
    double sum = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        window_[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                    static_cast<double>(size_)));
        sum += window_[i];
    }
    // A Hann window sums to about size_/2, and a sine of amplitude A gives a bin magnitude of
    // A·sum/2. Scaling by 2/sum turns that into A, so a full-scale sine reads power 1, which is 0
    // dB.
    const auto scale = static_cast<float>(2.0 / sum);
    for (float& w : window_)
        w *= scale;
}

WaterfallSpectrum::~WaterfallSpectrum() = default;

void WaterfallSpectrum::Feed(std::span<const float> mono, const RowSink& sink) {
    while (!mono.empty()) {
        // Never takes past the next row boundary, so a row is made exactly every hop_ samples.
        const std::size_t take = std::min(mono.size(), hop_ - sinceRow_);
        // Slide the history on by `take` samples.
        if (take >= size_) {
            std::copy(mono.begin() + static_cast<std::ptrdiff_t>(take - size_),
                      mono.begin() + static_cast<std::ptrdiff_t>(take), history_.begin());
        } else {
            std::copy(history_.begin() + static_cast<std::ptrdiff_t>(take), history_.end(),
                      history_.begin());
            std::copy(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(take),
                      history_.end() - static_cast<std::ptrdiff_t>(take));
        }
        mono = mono.subspan(take);
        sinceRow_ += take;
        // sinceRow_ persists across calls, so a hop may span several blocks.
        if (sinceRow_ == hop_) {
            sinceRow_ = 0;
            MakeRow();
            sink(row_);
        }
    }
}

void WaterfallSpectrum::MakeRow() {
    for (std::size_t i = 0; i < size_; ++i)
        fft_->in[i] = history_[i] * window_[i];
    fftwf_execute(fft_->plan);
    for (std::size_t b = 0; b < row_.size(); ++b) {
        const fftwf_complex& c = fft_->out[firstBin_ + b];
        const float power = c[0] * c[0] + c[1] * c[1];
        // The 1e-12 floor keeps log10 off zero; a silent bin reads −120 dB.
        row_[b] = 10.0f * std::log10(power + 1e-12f);
    }
}

} // namespace kestivo::ui
