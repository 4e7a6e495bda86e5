/*
 * Keeps a running power spectrum of the audio and reports where its peaks stand over the band's
 * noise floor. Feed collects samples into a 1024-sample buffer; each time it fills, Transform
 * windows it, folds its power into average_ and refreshes median_, and the buffer keeps its newer
 * half for the next transform. RatioAt and Peaks read only average_ and median_, so they give the
 * spectrum as of the last transform.
 */
#include "tone_search.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kestivo::cw {

namespace {
constexpr std::size_t kSize = 1024;
constexpr std::size_t kHop = kSize / 2;
constexpr double kLowHz = 300;
constexpr double kHighHz = 2500;
constexpr double kAverage = 1.0 / 24; // about 1.5 s of half-overlapped transforms
constexpr int kReportEvery = 8;       // 0.5 s at 8 kHz
} // namespace

// Owns the FFTW input and output buffers and the plan tied to them, freeing all three together;
// copying is deleted so they are freed once.
struct ToneSearch::Fft {
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;
    Fft() {
        in = fftwf_alloc_real(kSize);
        out = fftwf_alloc_complex(kSize / 2 + 1);
        // FFTW's planner is not thread-safe; ESTIMATE plans fast and alike.
        plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kSize), in, out, FFTW_ESTIMATE);
    }
    ~Fft() {
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;
};

ToneSearch::ToneSearch(double rate)
    : rate_(rate), fft_(std::make_unique<Fft>()), window_(kSize), input_(kSize),
      average_(kSize / 2 + 1, 0) {
    for (std::size_t i = 0; i < kSize; ++i)
        window_[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kSize));
}

ToneSearch::~ToneSearch() = default;

// The result is true if any transform in this call was the eighth since the last report, so a long
// call still reports only once.
bool ToneSearch::Feed(const float* samples, std::size_t count) {
    bool ready = false;
    for (std::size_t i = 0; i < count; ++i) {
        input_[fill_++] = samples[i];
        if (fill_ < kSize)
            continue;
        Transform();
        // Keeping the newer half makes the next transform start kHop samples later, overlapping
        // this one by half.
        std::copy(input_.begin() + kHop, input_.end(), input_.begin());
        fill_ = kSize - kHop;
        if (++transforms_ % kReportEvery == 0)
            ready = true;
    }
    return ready;
}

void ToneSearch::Transform() {
    for (std::size_t i = 0; i < kSize; ++i)
        fft_->in[i] = input_[i] * window_[i];
    fftwf_execute(fft_->plan);
    // transforms_ is still the count before this transform: the first weight is 1, replacing the
    // zeros, and up to 24 the weights 1/(n+1) give a plain mean, after which it becomes an
    // exponential average.
    const double weight = transforms_ < 24 ? 1.0 / (transforms_ + 1) : kAverage;
    for (std::size_t k = 0; k < average_.size(); ++k) {
        const double p = static_cast<double>(fft_->out[k][0]) * fft_->out[k][0] +
                         static_cast<double>(fft_->out[k][1]) * fft_->out[k][1];
        average_[k] += weight * (p - average_[k]);
    }
    // At 8000 Hz this spans bins 38 to 320 inclusive; the floor of 1e-30 keeps the ratios finite
    // on silence.
    const auto lo = static_cast<std::size_t>(kLowHz * kSize / rate_);
    const auto hi = static_cast<std::size_t>(kHighHz * kSize / rate_);
    std::vector<double> band(average_.begin() + static_cast<std::ptrdiff_t>(lo),
                             average_.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
    std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2),
                     band.end());
    median_ = std::max(1e-30, band[band.size() / 2]);
}

double ToneSearch::RatioAt(double hz) const {
    const auto k = static_cast<std::size_t>(std::lround(hz * kSize / rate_));
    double p = 0;
    // The strongest of the nearest bin and its two neighbours, so a tone between bins still reads
    // near its full power.
    for (std::size_t i = k > 0 ? k - 1 : 0; i <= k + 1 && i < average_.size(); ++i)
        p = std::max(p, average_[i]);
    return p / median_;
}

std::vector<TonePeak> ToneSearch::Peaks(std::size_t most, double apart) const {
    const auto lo = static_cast<std::size_t>(kLowHz * kSize / rate_);
    const auto hi = static_cast<std::size_t>(kHighHz * kSize / rate_);
    std::vector<TonePeak> peaks;
    for (std::size_t k = std::max<std::size_t>(lo, 1); k <= hi && k + 1 < average_.size(); ++k) {
        const double p = average_[k];
        // Plateaus pass as well, so equal neighbours can both count as peaks.
        if (p < average_[k - 1] || p < average_[k + 1])
            continue;
        // The peak's centre between bins, from the logarithms of its neighbours.
        const double a = std::log(std::max(1e-30, average_[k - 1]));
        const double b = std::log(std::max(1e-30, p));
        const double c = std::log(std::max(1e-30, average_[k + 1]));
        const double denominator = a - 2 * b + c;
        // A parabola through the log powers places the centre; only a downward curve is used, and
        // never more than half a bin off.
        const double shift =
            denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0;
        peaks.push_back({(static_cast<double>(k) + shift) * rate_ / kSize, p / median_});
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const TonePeak& x, const TonePeak& y) { return x.ratio > y.ratio; });
    std::vector<TonePeak> out;
    // Strongest first, each peak kept only if no stronger one already kept lies within `apart` Hz.
    for (const TonePeak& p : peaks) {
        if (out.size() >= most)
            break;
        bool near = false;
        for (const TonePeak& q : out)
            near = near || std::abs(q.hz - p.hz) < apart;
        if (!near)
            out.push_back(p);
    }
    return out;
}

} // namespace kestivo::cw
