// The spectrum rows of the receiver's waterfall: audio in, one row of power
// (dB) per tenth of a second out, over the band the beacon's tone can be
// heard in (200 to 3,000 Hz). The bins are at most about 8 Hz wide at any
// sample rate the audio decoder takes. Plain C++ over FFTW; one thread feeds.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kestivo::ui {

class WaterfallSpectrum {
public:
    static constexpr double kLowHz = 200;
    static constexpr double kHighHz = 3000;
    // A row per this much audio; the waterfall keeps kRows of them (30 s).
    static constexpr double kRowSeconds = 0.1;
    static constexpr int kRows = 300;

    // Rates from 8,000 to 48,000 Hz (others work, with other bin widths).
    explicit WaterfallSpectrum(double sampleRate);
    ~WaterfallSpectrum();
    WaterfallSpectrum(const WaterfallSpectrum&) = delete;
    WaterfallSpectrum& operator=(const WaterfallSpectrum&) = delete;

    double SampleRate() const { return rate_; }
    // The width of a bin and the frequency of a row's first bin.
    double BinHz() const { return rate_ / static_cast<double>(size_); }
    double FirstBinHz() const { return static_cast<double>(firstBin_) * BinHz(); }
    int Bins() const { return static_cast<int>(row_.size()); }

    // A row: the power of each bin in dB (full-scale sine near 0 dB), from
    // FirstBinHz() on.
    using RowSink = std::function<void(std::span<const float> db)>;
    // Takes `mono` (full scale +-1); hands every row completed to `sink`.
    void Feed(std::span<const float> mono, const RowSink& sink);

private:
    void MakeRow();

    double rate_;
    std::size_t size_;     // FFT length, a power of two
    std::size_t hop_;      // samples per row
    std::size_t firstBin_; // the bin at or just below kLowHz
    std::vector<float> window_;
    std::vector<float> history_; // the last size_ samples, oldest first
    std::size_t sinceRow_ = 0;   // samples since the last row
    std::vector<float> row_;
    struct Fft;
    std::unique_ptr<Fft> fft_;
};

} // namespace kestivo::ui
