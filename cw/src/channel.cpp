#include "channel.h"

#include <complex>
// liquid-dsp 1.5 takes std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kestivo::cw {

namespace {

constexpr unsigned kFirstDecimation = 8;  // 8000 Hz to 1000 Hz
constexpr unsigned kSecondDecimation = 4; // 1000 Hz to 250 Hz
constexpr float kStopband = 60;           // dB

std::vector<float> LowPass(float cutoff, float transition) {
    const unsigned length = std::max(5u, estimate_req_filter_len(transition, kStopband) | 1u);
    std::vector<float> taps(length);
    liquid_firdes_kaiser(length, cutoff, kStopband, 0, taps.data());
    float sum = 0;
    for (const float t : taps)
        sum += t;
    for (float& t : taps)
        t /= sum;
    return taps;
}

// Following the drift: the phase step over two baseband samples (averaged
// over about 0.1 s) turns the oscillator, weighed by how far it stands above
// the noise. Neighbouring samples share the channel filter's noise: their
// product has a large real mean from noise alone, which made the step look
// sure at any SNR, so that noise swung a weak tone's oscillator by several
// hertz either way (and the timing search's phase with it). Two samples
// (8 ms) apart the noise's products average out, so that the weight falls
// with the SNR and the loop narrows in a weak tone; 8 ms still tells steps
// up to 62 Hz, beyond the filter's pass. The gains are set for the weight of
// a tone at -6 dB (about a tenth): a drift of 10 or 20 Hz/s is learnt within
// a few seconds there.
constexpr double kDiscriminatorAverage = 0.05;
constexpr std::size_t kDiscriminatorLag = 2; // samples
constexpr double kFollowGain = 0.018;
constexpr double kRateGain = 5.4e-5;
constexpr double kRateLeak = 1.0 / 5000;
constexpr double kMostDrift = 25; // Hz/s
// The mean power of the baseband samples, over about 2 s.
constexpr double kPowerAverage = 0.002;
// A step of this share of the mean power weighs half: the averaged step of
// noise alone stays well below it.
constexpr double kNoiseShare = 2;
// Below this share of that noise (a tone at about -6 dB) the weight falls
// with the step's size once more, so that a steady weak tone's oscillator
// barely moves: what it would follow there is mostly noise, and every turn
// of it turns the phase that the timing search reads over half a second
// (at -12 dB the evidence kept 7.3 dB of a dot's 9.8 with the plain weight
// and keeps 7.9; at -15 dB -0.8 and 0.7 of 6.8; the oscillator's error at
// -15 dB 3.2 Hz rms and 2.7). A drift rate learnt beyond kDriftSure lifts
// that again, so that a weak drifting tone is followed as before.
constexpr double kSureShare = 0.14;
constexpr double kDriftSure = 1.5; // Hz/s
// The steady oscillator (Channel::steadyHz_) moves toward the follower's
// frequency over this many seconds. In a weak tone the follower swings by
// a few hertz over a second or two (the drift rate it learns from noise
// turns it further), and the phase of the marks read over a second as the
// follower mixed them wandered with it: read as the steady oscillator
// mixes them (and the frequency left over from a second's marks, not half
// a second's, timing.cpp), the evidence at 20 WPM -15 dB keeps 3.4 and
// 2.7 dB of a dot's 6.8 instead of 0.8 and 0.1 (at -12 dB 8.5 and 8.4 of
// 9.8 instead of 8.1 and 8.0). While the follower is sure of a drift
// (kDriftSure) the steady oscillator is the follower: a drifting tone's
// marks are read as before (a steady one lagging a drift of 3 or 10 Hz/s at
// -12 dB, or one taking on the drift rate the follower learns, cost 1 to
// 2 dB there). The timing search fits its own reference to the turn over
// each window (a fixed frequency, or one ramping where the marks fit that
// better): the steady oscillator need only hold still within a window. Over
// 10 s it followed the follower's swings closely enough to ramp within a
// window (3.3 and 2.9 dB kept at -15 dB against 4.0 and 3.3 over 60 s).
// It must stay within half the frame rate of the follower (the turn is
// unwrapped frame to frame): 60 s lags a drift of 1.5 Hz/s by 90 Hz.
constexpr double kSteadySeconds = 60;

} // namespace

struct Channel::Filters {
    nco_crcf oscillator = nullptr;
    firdecim_crcf first = nullptr;
    firdecim_crcf second = nullptr;
    std::complex<float> firstIn[kFirstDecimation];
    std::complex<float> secondIn[kSecondDecimation];
    unsigned firstFill = 0, secondFill = 0;
    double delaySeconds = 0;

    explicit Filters(double rate) {
        if (std::abs(rate - 8000) > 1e-6)
            throw std::invalid_argument("channel rate must be 8000 Hz");
        // 1000 Hz keeps +-100 Hz clean: what folds onto it lies 900 Hz away.
        const std::vector<float> a = LowPass(500.0f / 8000, 800.0f / 8000);
        // 250 Hz: +-40 Hz passes, 80 Hz and beyond are 60 dB down, so a
        // signal 150 Hz away is gone before the decimation folds it.
        const std::vector<float> b = LowPass(60.0f / 1000, 40.0f / 1000);
        first = firdecim_crcf_create(kFirstDecimation, const_cast<float*>(a.data()),
                                     static_cast<unsigned>(a.size()));
        second = firdecim_crcf_create(kSecondDecimation, const_cast<float*>(b.data()),
                                      static_cast<unsigned>(b.size()));
        oscillator = nco_crcf_create(LIQUID_NCO);
        delaySeconds = (static_cast<double>(a.size()) - 1) / 2 / 8000 +
                       (static_cast<double>(b.size()) - 1) / 2 / 1000;
    }
    ~Filters() {
        nco_crcf_destroy(oscillator);
        firdecim_crcf_destroy(first);
        firdecim_crcf_destroy(second);
    }
    Filters(const Filters&) = delete;
    Filters& operator=(const Filters&) = delete;
};

Channel::Channel(double rate, double toneHz, std::int64_t firstSample, bool follow)
    : rate_(rate), toneHz_(toneHz), firstSample_(firstSample), follow_(follow),
      filters_(std::make_unique<Filters>(rate)), steadyHz_(toneHz), timing_(kFrameRate),
      lines_(kFrameRate) {
    nco_crcf_set_frequency(filters_->oscillator,
                           static_cast<float>(2 * std::numbers::pi * toneHz / rate));
    decidedUntil_ = static_cast<double>(firstSample) / rate;
}

Channel::~Channel() = default;

void Channel::Feed(const float* samples, std::size_t count) {
    Filters& f = *filters_;
    for (std::size_t i = 0; i < count; ++i) {
        std::complex<float> mixed;
        nco_crcf_mix_down(f.oscillator, std::complex<float>(samples[i], 0), &mixed);
        nco_crcf_step(f.oscillator);
        f.firstIn[f.firstFill++] = mixed;
        if (f.firstFill < kFirstDecimation)
            continue;
        f.firstFill = 0;
        std::complex<float> y;
        firdecim_crcf_execute(f.first, f.firstIn, &y);
        f.secondIn[f.secondFill++] = y;
        if (f.secondFill < kSecondDecimation)
            continue;
        f.secondFill = 0;
        std::complex<float> z;
        firdecim_crcf_execute(f.second, f.secondIn, &z);
        Frame(z);
    }
    ReadSegments();
}

void Channel::Frame(std::complex<float> z) {
    // The phase between the oscillators as the samples of the next frame are
    // mixed, at the follower's present frequency.
    steadyTurns_[static_cast<std::size_t>(framesMixed_ %
                                          static_cast<std::int64_t>(steadyTurns_.size()))] =
        static_cast<float>(steadyTurn_);
    ++framesMixed_;
    steadyTurn_ =
        std::remainder(steadyTurn_ + 2 * std::numbers::pi * (toneHz_ - steadyHz_) / kFrameRate,
                       2 * std::numbers::pi);
    if (follow_) {
        const std::complex<double> zd(z);
        static_assert(std::tuple_size_v<decltype(earlier_)> == kDiscriminatorLag);
        const std::complex<double> step =
            zd * std::conj(std::complex<double>(earlier_[earlierAt_ % kDiscriminatorLag]));
        discriminator_ += kDiscriminatorAverage * (step - discriminator_);
        // The mean power starts as the plain mean of the first frames.
        ++framesFollowed_;
        power_ += std::max(kPowerAverage, 1.0 / static_cast<double>(framesFollowed_)) *
                  (std::norm(zd) - power_);
        // The averaged phase step turns the oscillator by as much as it
        // stands above noise: in the gaps the product is noise alone, small
        // beside a mark's, and turns it little.
        const double size = std::norm(discriminator_);
        const double noise = kNoiseShare * power_ * kNoiseShare * power_;
        // Digital silence leaves both at zero: nothing to follow, and the
        // oscillator must not take the 0/0 (a NaN would stay for good).
        double weight = size + noise > 0 ? size / (size + noise) : 0;
        // A weak step weighs less still, unless the tone is drifting.
        const double drifting = std::abs(driftPerFrame_) * kFrameRate / kDriftSure;
        if (size < kSureShare * noise && drifting < 1)
            weight *= std::max(drifting, size / (kSureShare * noise));
        const double offset = weight * std::arg(discriminator_) * kFrameRate /
                              (2 * std::numbers::pi) / static_cast<double>(kDiscriminatorLag);
        // A second-order loop: the drift rate is learnt too, so that a tone
        // drifting steadily is followed without a lag.
        // The rate leaks away over some 20 s without a tone to learn from.
        driftPerFrame_ = std::clamp(driftPerFrame_ * (1 - kRateLeak) + kRateGain * offset,
                                    -kMostDrift / kFrameRate, kMostDrift / kFrameRate);
        toneHz_ += kFollowGain * offset + driftPerFrame_;
        followingDrift_ = drifting >= 1;
        steadyHz_ = followingDrift_
                        ? toneHz_
                        : steadyHz_ + (toneHz_ - steadyHz_) / (kSteadySeconds * kFrameRate);
        nco_crcf_set_frequency(filters_->oscillator,
                               static_cast<float>(2 * std::numbers::pi * toneHz_ / rate_));
    }
    earlier_[earlierAt_++ % kDiscriminatorLag] = z;
    // The frame's samples were mixed about the filters' delay ago. While the
    // follower follows a drift there is no steady reading (0).
    const auto delay =
        std::min<std::int64_t>({std::lround(filters_->delaySeconds * kFrameRate), framesMixed_,
                                static_cast<std::int64_t>(steadyTurns_.size()) - 1});
    const float turn = steadyTurns_[static_cast<std::size_t>(
        (framesMixed_ - delay) % static_cast<std::int64_t>(steadyTurns_.size()))];
    timing_.AddFrame(z, followingDrift_ ? 0.0f : std::polar(1.0f, turn));
}

void Channel::Finish() {
    timing_.Finish();
    ReadSegments();
    lines_.Finish();
    ReadSegments();
    decidedUntil_ = FrameTime(timing_.FramesSeen()) + 1e9;
}

double Channel::FrameTime(std::int64_t frame) const {
    return static_cast<double>(firstSample_) / rate_ + static_cast<double>(frame) / kFrameRate -
           filters_->delaySeconds;
}

void Channel::ReadSegments() {
    for (const Segment& s : timing_.TakeSegments())
        if (IsMark(s.kind))
            lastMark_ = FrameTime(s.start + s.length);
    for (const TimingDecoder::Evidence& run : timing_.TakeEvidence())
        lines_.Add(run.llr.data(), run.llr.size(), run.unit);
    for (LineWord& w : lines_.TakeWords()) {
        ChannelWord c;
        for (std::size_t i = 0; i < w.symbols.size(); ++i) {
            c.reading.symbols.push_back(std::move(w.symbols[i]));
            c.reading.times.push_back(FrameTime(w.ends[i]));
        }
        c.reading.beacon = w.beacon;
        c.start = FrameTime(w.start);
        c.end = c.reading.times.empty() ? c.start : c.reading.times.back();
        words_.push_back(std::move(c));
    }
    decidedUntil_ = std::max(decidedUntil_, FrameTime(lines_.DecidedUntil()));
}

std::vector<ChannelWord> Channel::TakeWords() {
    std::vector<ChannelWord> out;
    out.swap(words_);
    return out;
}

} // namespace kestivo::cw
