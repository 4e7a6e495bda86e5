// Where CW tones are: the power spectrum of the working-rate audio (1024-point
// FFT, 7.8 Hz bins, half-overlapped Hann windows), averaged over about 1.5 s,
// and its peaks between 300 and 2,500 Hz that stand above the noise floor.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace kestivo::cw {

struct TonePeak {
    double hz;
    double ratio; // peak power over the median of the band
};

class ToneSearch {
public:
    explicit ToneSearch(double rate);
    ~ToneSearch();
    ToneSearch(const ToneSearch&) = delete;
    ToneSearch& operator=(const ToneSearch&) = delete;

    // Returns true when a new spectrum average is ready (every 0.5 s).
    bool Feed(const float* samples, std::size_t count);
    // The strongest peaks, strongest first, at least `apart` Hz apart.
    std::vector<TonePeak> Peaks(std::size_t most, double apart) const;
    // Averaged power at a frequency over the band's median.
    double RatioAt(double hz) const;

private:
    struct Fft;
    void Transform();

    double rate_;
    std::unique_ptr<Fft> fft_;
    std::vector<float> window_, input_;
    std::vector<double> average_;
    std::size_t fill_ = 0;
    int transforms_ = 0;
    double median_ = 1;
};

} // namespace kestivo::cw
