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

// Following the drift: the phase step between neighbouring baseband samples
// (averaged over about 0.2 s) turns the oscillator within about 0.4 s.
constexpr double kDiscriminatorAverage = 0.05;
constexpr double kFollowGain = 0.006;
constexpr double kRateGain = 1.8e-5;
constexpr double kRateLeak = 1.0 / 5000;
constexpr double kMostDrift = 25; // Hz/s
// The mean power of the baseband samples, over about 2 s.
constexpr double kPowerAverage = 0.002;
constexpr double kNoiseShare = 0.5;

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
      filters_(std::make_unique<Filters>(rate)), timing_(kFrameRate) {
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
    if (follow_) {
        const std::complex<double> zd(z);
        const std::complex<double> step = zd * std::conj(std::complex<double>(previous_));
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
        const double offset =
            size / (size + noise) * std::arg(discriminator_) * kFrameRate / (2 * std::numbers::pi);
        // A second-order loop: the drift rate is learnt too, so that a tone
        // drifting steadily is followed without a lag.
        // The rate leaks away over some 20 s without a tone to learn from.
        driftPerFrame_ = std::clamp(driftPerFrame_ * (1 - kRateLeak) + kRateGain * offset,
                                    -kMostDrift / kFrameRate, kMostDrift / kFrameRate);
        toneHz_ += kFollowGain * offset + driftPerFrame_;
        nco_crcf_set_frequency(filters_->oscillator,
                               static_cast<float>(2 * std::numbers::pi * toneHz_ / rate_));
    }
    previous_ = z;
    timing_.AddFrame(z);
}

void Channel::Finish() {
    timing_.Finish();
    ReadSegments();
    EndWord();
    Settle();
    decidedUntil_ = FrameTime(timing_.FramesSeen()) + 1e9;
}

double Channel::FrameTime(std::int64_t frame) const {
    return static_cast<double>(firstSample_) / rate_ + static_cast<double>(frame) / kFrameRate -
           filters_->delaySeconds;
}

void Channel::ReadSegments() {
    for (const Segment& s : timing_.TakeSegments()) {
        const double end = FrameTime(s.start + s.length);
        if (IsMark(s.kind)) {
            if (word_.marks.empty())
                wordStart_ = FrameTime(s.start);
            ObservedMark m;
            m.costDot = s.costDot;
            m.costDash = s.costDash;
            m.costDelete = std::max(1.0, 0.5 * s.evidence);
            m.costSplit = s.costSplit;
            m.time = end;
            word_.marks.push_back(m);
            lastMark_ = end;
        } else if (s.kind == SegmentKind::WordGap || word_.marks.empty()) {
            if (s.kind == SegmentKind::WordGap)
                lastGap_ = s;
            EndWord();
        } else {
            // Between two marks of the word; a word gap's cost is left aside.
            word_.gapElement.push_back(s.costElement);
            word_.gapChar.push_back(s.costChar);
            word_.gapHiddenDot.push_back(s.costHiddenDot);
            word_.gapMerge.push_back(s.costMerge);
            word_.gapDotBefore.push_back(s.costDotBefore);
            word_.gapDotAfter.push_back(s.costDotAfter);
        }
        decidedUntil_ = end;
    }
}

void Channel::EndWord() {
    if (word_.marks.empty())
        return;
    for (auto* gaps : {&word_.gapElement, &word_.gapChar, &word_.gapHiddenDot, &word_.gapMerge,
                       &word_.gapDotBefore, &word_.gapDotAfter})
        gaps->resize(word_.marks.size() - 1, 1e9);
    {
        // Two beacon words run together through a spike in the word gap
        // between them: each is read on its own, the spike dropped.
        LineContext context = context_;
        if (held_)
            context.Advance(held_->reading.Text());
        if (auto split = SplitAtNoise(word_, ReadWord(word_, context), context)) {
            const double secondStart = word_.marks[static_cast<std::size_t>(split->noiseMark)].time;
            const Segment gap = lastGap_;
            word_ = std::move(split->before);
            lastGap_ = Segment{};
            lastGap_.costChar = 1e9; // the first part is a word of its own
            EndWord();
            word_ = std::move(split->after);
            wordStart_ = secondStart;
            lastGap_ = gap;
            EndWord();
            return;
        }
    }
    Held next;
    next.observed = std::move(word_);
    next.start = wordStart_;
    word_ = ObservedWord{};
    if (held_) {
        // Two words, or one cut by a gap that came out too long?
        WordReading second;
        {
            LineContext after = context_;
            after.Advance(held_->reading.Text());
            second = ReadWord(next.observed, after);
        }
        const double apart = held_->reading.margin + second.margin + held_->gapWord;
        constexpr double kJoinable = 8;
        if (held_->gapChar < kJoinable &&
            held_->observed.marks.size() + next.observed.marks.size() <= 30) {
            ObservedWord joined = held_->observed;
            const ObservedWord& b = next.observed;
            joined.marks.insert(joined.marks.end(), b.marks.begin(), b.marks.end());
            joined.gapElement.push_back(held_->gapElement);
            joined.gapChar.push_back(held_->gapChar);
            joined.gapHiddenDot.push_back(held_->gapHiddenDot);
            joined.gapMerge.push_back(1e9);
            joined.gapDotBefore.push_back(held_->gapDotBefore);
            joined.gapDotAfter.push_back(held_->gapDotAfter);
            joined.gapElement.insert(joined.gapElement.end(), b.gapElement.begin(),
                                     b.gapElement.end());
            joined.gapChar.insert(joined.gapChar.end(), b.gapChar.begin(), b.gapChar.end());
            joined.gapHiddenDot.insert(joined.gapHiddenDot.end(), b.gapHiddenDot.begin(),
                                       b.gapHiddenDot.end());
            joined.gapMerge.insert(joined.gapMerge.end(), b.gapMerge.begin(), b.gapMerge.end());
            joined.gapDotBefore.insert(joined.gapDotBefore.end(), b.gapDotBefore.begin(),
                                       b.gapDotBefore.end());
            joined.gapDotAfter.insert(joined.gapDotAfter.end(), b.gapDotAfter.begin(),
                                      b.gapDotAfter.end());
            WordReading one = ReadWord(joined, context_);
            if (one.beacon != nullptr && one.margin < apart) {
                held_->observed = std::move(joined);
                held_->reading = std::move(one);
                TakeGap();
                return;
            }
        }
        Settle();
        next.reading = std::move(second);
    } else {
        next.reading = ReadWord(next.observed, context_);
    }
    held_ = std::move(next);
    TakeGap();
}

void Channel::TakeGap() {
    held_->gapElement = lastGap_.costElement;
    held_->gapChar = lastGap_.costChar;
    held_->gapHiddenDot = lastGap_.costHiddenDot;
    held_->gapWord = lastGap_.costWord;
    held_->gapDotBefore = lastGap_.costDotBefore;
    held_->gapDotAfter = lastGap_.costDotAfter;
    lastGap_ = Segment{};
    lastGap_.costChar = 1e9;
}

// The held word is final.
void Channel::Settle() {
    if (!held_)
        return;
    ChannelWord w;
    w.reading = std::move(held_->reading);
    w.start = held_->start;
    w.end = held_->observed.marks.back().time;
    context_.Advance(w.reading.Text());
    words_.push_back(std::move(w));
    held_.reset();
}

std::vector<ChannelWord> Channel::TakeWords() {
    std::vector<ChannelWord> out;
    out.swap(words_);
    return out;
}

} // namespace kestivo::cw
