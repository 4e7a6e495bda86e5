#include "timing.h"

#include "carrier_phase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace kestivo::cw {

namespace {

constexpr double kNegative = -1e300;
// Frames that one search covers, and how far behind its end segments stay
// open, in seconds. The open part is searched again with the next frames.
constexpr double kWindowSeconds = 8;
constexpr double kLookaheadSeconds = 2.5;
// Each window's frames' log-likelihood ratios go to the search over the
// beacon's words up to this far behind its end, sooner than its segments,
// which wait for the open part: the levels there are settled enough. (Ratios
// of frames past the window, read with its last level, cost fading passes
// half their lines; shorter windows cost weak passes some.)
constexpr double kReleaseLagSeconds = 0.5;
// Between the windows' searches, every kPreviewSeconds the frames up to
// kPreviewLagDots behind the newest go out, read with the estimates of the
// window so far: a search over the last kPreviewContextSeconds before them
// finds the marks that tell the levels and the phase there. The text then
// follows the audio within about a second instead of a window's step; the
// window's own search refines only the frames not yet out. (A lag of 4.5
// dots, about a word gap's start, keeps the accuracy of the window's search
// but for a few points at 12 WPM -12 dB; a lag of 20 dots wins back only
// half of them.) A preview searches some 1.7 s of frames: every 0.4 s it
// costs about half of what the windows' searches cost (every 0.25 s, four
// fifths), and the step adds 0.2 s to a word's wait on average. After a
// whole window without a mark there are no previews until a window's search
// finds marks again: the levels then are the noise's, and a first dash read
// with them and a second of context alone came out as dots (the "D" of a
// call sign after 40 s of noise read "H"). Only a pass's first words wait
// the window's step, and those wait until the beacon is heard anyway.
constexpr double kPreviewSeconds = 0.4;
constexpr double kPreviewContextSeconds = 1.0;
constexpr double kPreviewLagDots = 4.5;
// Neighbouring samples of the filtered tone are not independent: the summed
// log-likelihood ratios are scaled down by about the filter's share of the
// sample rate.
constexpr double kIndependence = 0.5;
// The tone is summed coherently over a third of a dot (kSumPerDot) before its
// power is taken: the noise bandwidth shrinks to 250 Hz / length (about 50 Hz
// at 20 WPM) while a dot still spans several sums.
constexpr int kMaxSum = 12;
constexpr double kSumPerDot = 3.0;
// A mark's power may stand octaves below or above the estimated level; each
// octave away costs this much (nats). The level, estimated over +-1 s,
// lags a deep fade: at 1.5 nats an octave the weak marks of a fading
// trough were read as gaps.
constexpr double kOctaveCost = 1.1;
// How far below the estimate a mark may stand follows what the channel
// shows: the range of the levels over the last window (in octaves) and
// kFadeMarginOctaves more, rounded up, from kFadeLeastOctaves to
// kFadeMostOctaves. A steady tone's levels range over a fraction of an
// octave: a mark may stand one octave below (its ramps), and a gap frame
// counts against a mark by its power. (With four octaves always, a gap frame
// of a strong tone counted little more than four octaves' cost, whatever its
// power: at the word search's weight of 0.5 a clear "B"'s element gap lost to
// a "G"'s dash at -6 dB.) A fade of 10 dB ranges over three octaves and
// keeps the widest allowance; in a weak tone the levels' own scatter widens
// it to one or two octaves, where the allowance hardly changes the ratios.
constexpr double kFadeMarginOctaves = 0.5;
constexpr int kFadeLeastOctaves = 1;
constexpr int kFadeMostOctaves = 4;
// The tone's level is estimated from the marks within this many seconds of
// each frame: fading (QSB) changes it by a few dB a second, and the octave
// allowance above covers that; a shorter window follows noise in weak signals.
constexpr double kLevelSeconds = 1.0;
// Where few marks fall within kLevelSeconds, the level leans on the marks
// within kRegionSeconds, and where few fall there too, on the window's.
// Leaning straight on the window's level held a fade's trough up: its
// weak marks, read against a level several dB too high, read as gaps.
constexpr double kRegionSeconds = 2.0;
// Mark frames (in dots) that weigh as much as the wider level they lean on.
constexpr double kLocalWeightDots = 0.5;
constexpr double kRegionWeightDots = 2.0;
// Neighbouring frames share the coherent sum's samples and the channel
// filter's memory (about one frame more): the log-likelihood ratios are
// weighed by one over the frames that one independent sample spans.
constexpr double kFilterFrames = 1.0;
// The tone's phase at a frame comes from the marks within this many seconds
// of it. A transmitter keys a running oscillator, so the carrier's phase runs
// on through the gaps, and in a weak tone (the tone's power over the noise
// density below kPhaseLongBelowHz, 23.2 dB-Hz, about -11 dB in 2,500 Hz)
// half a second of marks tells it (at -12 dB the evidence keeps 0.5 to
// 1.7 dB more than over 60 ms); it needs no more than that of the audio
// after the frame. Where the tone stands higher, the marks nearby tell the
// phase well enough, and a frequency left over that moves within the half
// second (the oscillator settling on a drifting tone, a faster keyer's sums)
// turns a long sum's phase: 60 ms there (the long window there cost 25 WPM
// passes at -9 dB 4 % of their lines). The bound is the tone's density, not
// its level over a sum's noise: a slow keyer's longer sums stand higher over
// their noise, and held 12 WPM at -12 dB to the 60 ms phase (77 % of lines
// against 87 % with the half second's).
constexpr double kPhaseLongSeconds = 0.5;
constexpr double kPhaseShortSeconds = 0.06;
constexpr double kPhaseLongBelowHz = 210;
// In a weak tone the frequency left over is read from the marks within
// kPhaseFrequencySeconds, the phase from those within kPhaseLongSeconds: at
// 20 WPM -15 dB the half second's periodogram peaked at a frequency of noise
// at one key-down frame in six, and the phase read there pointed anywhere,
// sure of itself (8 % of key-down frames more than a radian off; a second's
// marks stand twice as high over the noise's peaks). The frequency holds
// that long only as a steady oscillator mixes the tone (AddFrame): where
// the channel follows a drift, both come from kPhaseLongSeconds.
constexpr double kPhaseFrequencySeconds = 1.0;
// Where the marks within kPhaseSteadyFrequencySeconds peak higher per mark
// than those within kPhaseFrequencySeconds (a tone that holds its frequency
// that long, carrier_phase.h), the phase comes from kPhaseSteadySeconds at
// that frequency. Longer windows pay only as far as the reference holds
// still (mixed at a fixed frequency, 2 s and 1 s kept 5.4 and 3.5 dB of a
// dot's 6.8 at -15 dB against 3.8 and 3.4); taken everywhere, 2 s and
// 0.75 s cost a tone drifting 1 Hz/s at -12 dB 4 to 5 dB of 9.8. Chosen
// where they peak higher, against the reference fitted over the window
// (below): at -15 dB 3.8 and 3.3 dB kept (3.4 and 2.0 without them), at
// -12 dB 8.6 and 8.6 (8.6 and 8.6), and that drift 7.8 and 7.8 (8.0 and
// 8.0). The phase from 1 s there read 3.7 and 2.7 at -15 dB; a gain of 1.1
// 3.8 and 3.5, but that drift 7.7 and 7.3.
constexpr double kPhaseSteadySeconds = 0.75;
constexpr double kPhaseSteadyFrequencySeconds = 2.0;
// The sums are read against a reference fitted to the follower's turn over
// the window (carrier_phase.h's ReferenceTurns): a fixed frequency, or a
// ramping one where the marks' periodogram over
// kPhaseSteadyFrequencySeconds, every kRampStrideSeconds, peaks kRampGain
// times higher against it; tried over windows of at least
// kRampLeastSeconds (a shorter one's ramp is mostly the follower's wander,
// and a preview's second or two holds little of a ramp). The follower's
// ramp over a window is mostly its wander in a steady tone (the fit's rate
// spread +-0.4 Hz/s at -12 and -15 dB, the drift rate it learns +-0.8):
// taken everywhere it kept 1.3 to 1.6 dB of a dot's 6.8 at -15 dB, against
// 4.0 and 3.3 with the fixed frequency alone; that one kept a tone drifting
// 1 Hz/s at -12 dB 6.2 and 5.5 dB of 9.8, the ramp 7.8 and 7.8, and the
// choice keeps the better of both (evidence figures, seeds 1 and 2).
constexpr double kRampLeastSeconds = 4;
constexpr double kRampStrideSeconds = 0.1;
constexpr double kRampGain = 1.0;
constexpr double kPhaseSpanHz = 8;
constexpr double kPhaseGridHz = 0.25; // a quarter of the window's resolution
// A keyer may start each element's tone afresh rather than key a running
// oscillator. The half second's phase then points anywhere, and weighing a
// mark against it cost more than the phase wins (at 20 WPM -12 dB the
// evidence kept -4.4 dB of a dot's 9.8 dB, against 6 dB with no phase at
// all). How far the phase runs on from element to element (the mean cosine
// between each mark's sum and its neighbours', carrier_phase.h) is learnt
// over the windows: below kKeyingRunsOn each mark's phase comes from its own
// frames alone (4.7 dB kept there). A running oscillator reads 0.8 to 0.95
// at -12 dB (a weaker tone's windows scatter lower, where many marks read
// are noise: 0.65 keeps most of them at -15 dB); elements keyed afresh read
// about 0, at most 0.4 once learnt. Each estimate of a window moves the
// learnt one by kKeyingLearn of the difference, from 1 (a running
// oscillator) at the start.
constexpr double kKeyingRunsOn = 0.65;
constexpr double kKeyingLearn = 0.3;
// The least level over noise (of a frame's sum) at which the phase is taken:
// summed over half a second of marks, even a sum at a third of the noise
// tells it.
constexpr double kCoherentFrom = 0.3;
// Above this the power alone tells marks from gaps nearly without fault, and
// the phase's errors (a keyer whose phase jumps, a frequency misjudged)
// cost more than the coherence wins.
constexpr double kCoherentUpTo = 9;

constexpr int kKinds = 5;
constexpr int Index(SegmentKind k) {
    return static_cast<int>(k);
}

// Mean length in dots, spread (standard deviation) in dots, and log prior of
// each kind. Marks and gaps share one absolute spread each: a keyer's jitter
// and the rise time are so many milliseconds, whatever the element.
struct KindModel {
    double mean;
    double spread;
    double logPrior;
};
constexpr std::array<KindModel, kKinds> kModel{{
    {1, 0.3, -0.693},  // dot: half of the marks
    {3, 0.3, -0.693},  // dash
    {1, 0.4, -0.598},  // element gap: 55 % of the gaps
    {3, 0.55, -1.204}, // character gap: 30 %
    {7, 2.0, -1.897},  // word gap: 15 %; any length from 4.5 dots on
}};
constexpr double kWordGapFrom = 4.5;
// Every segment costs this much more: a weak mark is rather kept for the
// character search to judge, which knows what the beacon sends.
constexpr double kReadPenalty = 0.0;
// A dot length three times or a third of the present one is taken when its
// reading's score (nats, over the window's ratios) beats the present
// reading's by this much. In a tone 15 dB below the noise a 20 WPM keyer
// read at 20 and at 6.7 WPM scored within a few nats of each other either
// way; a slow keyer first read three times too fast, 12 dB below the noise,
// gained 17 nats at the right length.
constexpr double kSwitchScore = 10;
// Marks read this much as one element (dashes, or dots) tell a dot length
// three times too short or too long.
constexpr double kOneSided = 0.75;
// The dot length is also read at these multiples of the present one, and
// taken where that reading scores kSwitchScore better. A keyer at 12 WPM
// first read at 22 WPM reads as that: each dash split into two shorter
// ones, each dot read as a long dot, and the lengths fitted to that reading
// agree with it; learning crept to the keyer's speed over most of a
// minute, the pass's first lines lost (at 12 WPM -12 dB, 8 lines in a
// hundred; a pass whose first window was read at 34 WPM was lost whole).
constexpr std::array<double, 2> kTrialFactors{1.5, 1 / 1.5};
// Once the dot length has stood through the trials of this many windows in
// a row, only every kSettledTrialEvery-th window is read at the others: the
// trials cost a tenth of the decoding time, and the traps they get out of
// are set at a pass's start (a new speed that the fitted lengths tell
// starts the count again).
constexpr int kSettledWindows = 4;
constexpr int kSettledTrialEvery = 8;

// `smear`: frames that the coherent sum adds to each mark and takes from each gap.
double LogDensity(SegmentKind kind, double length, double unit, int smear) {
    const KindModel& m = kModel[static_cast<std::size_t>(Index(kind))];
    if (kind == SegmentKind::WordGap) // flat beyond its start
        return -std::log(m.spread * unit);
    const double sigma = std::max(0.6, m.spread * unit);
    const double mean = IsMark(kind) ? m.mean * unit + smear : std::max(0.5, m.mean * unit - smear);
    const double z = (length - mean) / sigma;
    return -0.5 * z * z - std::log(sigma);
}

// log I0(a), the modified Bessel function (Abramowitz and Stegun 9.8.1/2).
double LogBesselI0(double a) {
    if (a < 3.75) {
        const double t = (a / 3.75) * (a / 3.75);
        return std::log(static_cast<float>(
            1 + t * (3.5156229 +
                     t * (3.0899424 +
                          t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))))));
    }
    const double t = 3.75 / a;
    const double p =
        0.39894228 +
        t * (0.01328592 +
             t * (0.00225319 +
                  t * (-0.00157565 +
                       t * (0.00916281 +
                            t * (-0.02057706 +
                                 t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
    // One logarithm: a - log(a) / 2 + log(p).
    return a + std::log(static_cast<float>(p / std::sqrt(a)));
}

struct Range {
    int from, to;
};
Range DurationRange(SegmentKind kind, double unit, int smear) {
    Range r{};
    switch (kind) {
    case SegmentKind::Dot:
    case SegmentKind::ElementGap:
        r = {std::max(1, static_cast<int>(0.25 * unit)),
             std::max(2, static_cast<int>(2.2 * unit + 1))};
        break;
    case SegmentKind::Dash:
    case SegmentKind::CharGap:
        r = {std::max(2, static_cast<int>(1.7 * unit)),
             std::max(3, static_cast<int>(5.5 * unit + 1))};
        break;
    case SegmentKind::WordGap: {
        const int from = std::max(3, static_cast<int>(kWordGapFrom * unit) - smear);
        return {from, from};
    }
    }
    if (IsMark(kind))
        return {r.from + smear, r.to + smear};
    return {std::max(1, r.from - smear), std::max(2, r.to - smear)};
}

} // namespace

TimingDecoder::TimingDecoder(double frameRate)
    : frameRate_(frameRate), unit_(frameRate * 1.2 / 20) {
    sumLength_ = std::clamp(static_cast<int>(std::lround(unit_ / kSumPerDot)), 1, kMaxSum);
}

void TimingDecoder::FixUnit(double frames) {
    unit_ = std::max(1.0, frames);
    unitFixed_ = true;
}

void TimingDecoder::AutoUnit() {
    unitFixed_ = false;
}

void TimingDecoder::AddFrame(std::complex<float> z, std::complex<float> steady) {
    recent_[static_cast<std::size_t>(recentAt_++ % kMaxSum)] = z;
    // The first frames sum what there is (the samples before the first are 0).
    std::complex<float> sum = 0;
    const auto count = static_cast<int>(std::min<std::int64_t>(sumLength_, recentAt_));
    for (int i = 1; i <= count; ++i)
        sum += recent_[static_cast<std::size_t>((recentAt_ - i) % kMaxSum)];
    sum /= static_cast<float>(sumLength_);
    sums_.push_back(sum);
    steady_.push_back(steady);
    frames_.push_back(std::norm(sum));
    if (static_cast<double>(frames_.size()) >= kWindowSeconds * frameRate_)
        Decide(false);
    else if (lowLatency_ && started_ && !inLongGap_ && FramesSeen() % PreviewStep() == 0)
        Preview();
}

std::int64_t TimingDecoder::PreviewStep() const {
    return std::max<std::int64_t>(1, std::lround(kPreviewSeconds * frameRate_));
}

// The newest frames read with the levels where the last window left them,
// the marks found there re-estimating the levels and phase near them; the
// ratios of the frames up to kPreviewLagDots behind the newest go out. Only
// the frames from kPreviewContextSeconds before the first of those on are
// searched (a copy of the decoder over them): the levels come from the marks
// within kLevelSeconds, the phase from nearer still. The search reads the
// ratios the last preview left (and the frames since with the last levels),
// and the ratios are read again from the first frame not yet out. The
// decoder's own estimates stay as they were: the next window's search learns
// from all its frames.
void TimingDecoder::Preview() {
    const std::int64_t from = std::max(released_, first_);
    const std::int64_t until = FramesSeen() - static_cast<std::int64_t>(kPreviewLagDots * unit_);
    if (until <= from)
        return;
    const std::int64_t start =
        std::max(first_, from - static_cast<std::int64_t>(kPreviewContextSeconds * frameRate_));
    // A copy over the frames from `at` on, with the estimates.
    const auto copy = [this](std::int64_t at) {
        TimingDecoder part(frameRate_);
        const auto skip = static_cast<std::ptrdiff_t>(at - first_);
        part.frames_.assign(frames_.begin() + skip, frames_.end());
        part.sums_.assign(sums_.begin() + skip, sums_.end());
        part.steady_.assign(steady_.begin() + skip, steady_.end());
        part.first_ = at;
        part.unit_ = unit_;
        part.sumLength_ = sumLength_;
        part.noise_ = noise_;
        part.signal_ = signal_;
        part.keying_ = keying_;
        part.fadeOctaves_ = fadeOctaves_;
        return part;
    };
    const auto levelsFrom = [this](std::int64_t at) {
        std::vector<float> levels;
        const auto skip = static_cast<std::size_t>(at - first_);
        if (levels_.size() > skip)
            levels.assign(levels_.begin() + static_cast<std::ptrdiff_t>(skip), levels_.end());
        levels.resize(frames_.size() - skip,
                      levels_.empty() ? static_cast<float>(signal_) : levels_.back());
        return levels;
    };
    // The ratios the search reads: the last preview's, then the new frames'.
    std::vector<float> llr;
    if (previewFirst_ <= start &&
        previewFirst_ + static_cast<std::int64_t>(preview_.size()) > start)
        llr.assign(preview_.begin() + static_cast<std::ptrdiff_t>(start - previewFirst_),
                   preview_.end());
    const std::int64_t fresh = start + static_cast<std::int64_t>(llr.size());
    if (fresh < FramesSeen()) {
        std::vector<float> more;
        copy(fresh).Likelihoods(levelsFrom(fresh), more);
        llr.insert(llr.end(), more.begin(), more.end());
    }
    TimingDecoder tail = copy(start);
    std::vector<Segment> segs;
    tail.Search(unit_, kReadPenalty, llr, segs);
    std::vector<float> levels = levelsFrom(start);
    tail.EstimateLevels(segs, levels, false);
    // Read again from the first frame not yet out.
    const auto skip = static_cast<std::ptrdiff_t>(from - start);
    tail.frames_.erase(tail.frames_.begin(), tail.frames_.begin() + skip);
    tail.sums_.erase(tail.sums_.begin(), tail.sums_.begin() + skip);
    tail.steady_.erase(tail.steady_.begin(), tail.steady_.begin() + skip);
    tail.phase_.erase(tail.phase_.begin(), tail.phase_.begin() + skip);
    levels.erase(levels.begin(), levels.begin() + skip);
    std::vector<float> again;
    tail.Likelihoods(levels, again);
    std::copy(again.begin(), again.end(), llr.begin() + skip);
    Release(again.begin(), again.begin() + (until - from));
    released_ = until;
    preview_ = std::move(llr);
    previewFirst_ = start;
}

// Ratios of the frames from the last released up to `until` (absolute frame
// numbers; `llr` holds the undecided frames').
void TimingDecoder::Publish(const std::vector<float>& llr, std::int64_t until) {
    const std::int64_t from = std::max(released_, first_);
    until = std::min(until, first_ + static_cast<std::int64_t>(llr.size()));
    if (until <= from)
        return;
    Release(llr.begin() + (from - first_), llr.begin() + (until - first_));
    released_ = until;
}

void TimingDecoder::Release(std::vector<float>::const_iterator from,
                            std::vector<float>::const_iterator to) {
    if (evidence_.empty() || evidence_.back().unit != unit_)
        evidence_.push_back(Evidence{{}, unit_});
    evidence_.back().llr.insert(evidence_.back().llr.end(), from, to);
}

void TimingDecoder::Finish() {
    if (!frames_.empty())
        Decide(true);
}

std::vector<TimingDecoder::Evidence> TimingDecoder::TakeEvidence() {
    std::vector<Evidence> out;
    out.swap(evidence_);
    return out;
}

std::vector<Segment> TimingDecoder::TakeSegments() {
    std::vector<Segment> out;
    out.swap(decided_);
    return out;
}

void TimingDecoder::InitialLevels() {
    std::vector<float> sorted(frames_.begin(), frames_.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    double low = 0;
    const std::size_t lowCount = std::max<std::size_t>(1, n * 4 / 10);
    for (std::size_t i = 0; i < lowCount; ++i)
        low += sorted[i];
    low /= static_cast<double>(lowCount);
    // The lowest 40 % of noise powers (exponentially distributed) average
    // 0.234 times the noise power.
    noise_ = std::max(1e-20, low / 0.234);
    double high = 0;
    const std::size_t highCount = std::max<std::size_t>(1, n / 5);
    for (std::size_t i = n - highCount; i < n; ++i)
        high += sorted[i];
    high /= static_cast<double>(highCount);
    signal_ = std::max(noise_ * 0.5, high - noise_);
}

// Tone on against tone off for each frame. The tone's power under "on" may
// stand below the estimate by up to fadeOctaves_ octaves (3 to 12 dB, from
// what the levels show) or above it by 3 dB (fading faster than the estimate
// follows, a mark's ramp), each octave away costing a little: a fading mark
// is still a mark, however far above the noise.
void TimingDecoder::Likelihoods(const std::vector<float>& signal, std::vector<float>& llr) const {
    llr.resize(frames_.size());
    const double scale = std::min(kIndependence, 1.0 / (sumLength_ + kFilterFrames));
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        // Tone on is a complex amplitude of unknown phase in Gaussian noise
        // (the Rician density). Where the marks nearby tell the phase, it is
        // known as a von Mises density of concentration kappa about their
        // angle, and the density of the sum under tone on is
        // I0(|2 a z / N + kappa u|) / I0(kappa) exp(-a^2 / N): summed over a
        // mark, the ratios approach the coherent matched filter as the phase
        // grows sure, and stay the noncoherent one where it is not.
        const std::complex<double> z(sums_[i]);
        // Where the tone stands high above the noise, power alone is taken.
        const std::complex<double> told = i < phase_.size() && signal[i] < kCoherentUpTo * noise_
                                              ? std::complex<double>(phase_[i])
                                              : std::complex<double>(0);
        double best = -1e300;
        for (int octave = -fadeOctaves_; octave <= 1; ++octave) {
            const double snr = std::ldexp(signal[i] / noise_, octave);
            if (snr < 0.05 && octave != 0)
                continue;
            const double amplitude = std::sqrt(snr * noise_);
            const std::complex<double> kappa = 2 * amplitude * told;
            // Without a phase, log I0(0) = log 1 = 0 exactly: no logarithm.
            // (Magnitudes as the root of the norm: std::abs calls hypot,
            // which guards against overflow at many times the cost.)
            const double known = kappa == 0.0 ? 0.0 : LogBesselI0(std::sqrt(std::norm(kappa)));
            const double ratio =
                LogBesselI0(std::sqrt(std::norm(2 * amplitude * z / noise_ + kappa))) - known - snr;
            best = std::max(best, ratio - kOctaveCost * std::abs(octave));
        }
        llr[i] = static_cast<float>(std::clamp(scale * best, -20.0, 20.0));
    }
}

// Semi-Markov Viterbi over the window: best[k][n] is the best score of the
// frames before n that ends with a segment of kind k ending at n. The window
// begins right after a decided mark (or in a long gap).
double TimingDecoder::Search(double unit, double penalty, const std::vector<float>& llr,
                             std::vector<Segment>& out) const {
    const int smear = EdgeShift();
    const int frames = static_cast<int>(llr.size());
    std::vector<double> prefix(static_cast<std::size_t>(frames) + 1, 0);
    for (int i = 0; i < frames; ++i)
        prefix[static_cast<std::size_t>(i) + 1] =
            prefix[static_cast<std::size_t>(i)] + llr[static_cast<std::size_t>(i)];

    const std::size_t cells = static_cast<std::size_t>(frames) + 1;
    std::array<std::vector<double>, kKinds> best;
    std::array<std::vector<int>, kKinds> length;
    std::array<std::vector<std::uint8_t>, kKinds> previous;
    for (int k = 0; k < kKinds; ++k) {
        best[static_cast<std::size_t>(k)].assign(cells, kNegative);
        length[static_cast<std::size_t>(k)].assign(cells, 0);
        previous[static_cast<std::size_t>(k)].assign(cells, 0);
    }
    // Duration tables.
    std::array<Range, kKinds> range{};
    std::array<std::vector<double>, kKinds> logDuration;
    for (int k = 0; k < kKinds; ++k) {
        const auto kind = static_cast<SegmentKind>(k);
        range[static_cast<std::size_t>(k)] = DurationRange(kind, unit, smear);
        auto& table = logDuration[static_cast<std::size_t>(k)];
        table.resize(static_cast<std::size_t>(range[static_cast<std::size_t>(k)].to) + 1);
        for (int d = 0; d <= range[static_cast<std::size_t>(k)].to; ++d)
            table[static_cast<std::size_t>(d)] = LogDensity(kind, d, unit, smear) +
                                                 kModel[static_cast<std::size_t>(k)].logPrior -
                                                 penalty;
    }
    auto markBest = [&](int n, int& kind) {
        const double dot = best[0][static_cast<std::size_t>(n)];
        const double dash = best[1][static_cast<std::size_t>(n)];
        kind = dash > dot ? 1 : 0;
        return std::max(dot, dash);
    };
    auto gapBest = [&](int n, int& kind) {
        kind = 2;
        double b = best[2][static_cast<std::size_t>(n)];
        for (int k = 3; k < kKinds; ++k)
            if (best[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] > b) {
                b = best[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)];
                kind = k;
            }
        return b;
    };
    // The start: a mark has just ended; a long gap may also be going on.
    constexpr std::uint8_t kStart = 255;
    best[0][0] = 0;
    previous[0][0] = kStart;
    if (inLongGap_) {
        best[4][0] = 0;
        previous[4][0] = kStart;
    }

    std::vector<double> markAt(cells, kNegative), gapAt(cells, kNegative);
    std::vector<std::uint8_t> markKind(cells, 0), gapKind(cells, 0);
    for (int n = 0; n <= frames; ++n) {
        if (n > 0) {
            for (int k = 0; k < kKinds; ++k) {
                const auto kind = static_cast<SegmentKind>(k);
                auto& b = best[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)];
                const Range r = range[static_cast<std::size_t>(k)];
                const bool mark = IsMark(kind);
                const std::vector<double>& from = mark ? gapAt : markAt;
                const std::vector<std::uint8_t>& fromKind = mark ? gapKind : markKind;
                const double sign = mark ? 1 : -1;
                if (kind == SegmentKind::WordGap) {
                    const double stay = best[4][static_cast<std::size_t>(n - 1)] -
                                        llr[static_cast<std::size_t>(n - 1)];
                    if (stay > b) {
                        b = stay;
                        length[4][static_cast<std::size_t>(n)] =
                            length[4][static_cast<std::size_t>(n - 1)] + 1;
                        previous[4][static_cast<std::size_t>(n)] =
                            previous[4][static_cast<std::size_t>(n - 1)];
                    }
                }
                // The hottest loop of the decoder: plain pointers and the best so
                // far in registers (a store through the uint8_t table would
                // make the compiler load every table's address again).
                const int to = std::min(r.to, n);
                const double* fromAt = from.data() + n;
                const double* prefixAt = prefix.data() + n;
                const double* duration = logDuration[static_cast<std::size_t>(k)].data();
                const double prefixN = *prefixAt;
                double bestScore = b;
                int bestLength = 0;
                for (int d = r.from; d <= to; ++d) {
                    const double f = fromAt[-d];
                    if (f <= kNegative)
                        continue;
                    const double s = f + duration[d] + sign * (prefixN - prefixAt[-d]);
                    if (s > bestScore) {
                        bestScore = s;
                        bestLength = d;
                    }
                }
                if (bestLength > 0) {
                    b = bestScore;
                    length[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] = bestLength;
                    previous[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] =
                        fromKind[static_cast<std::size_t>(n - bestLength)];
                }
            }
        }
        int mk = 0, gk = 2;
        markAt[static_cast<std::size_t>(n)] = markBest(n, mk);
        markKind[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(mk);
        gapAt[static_cast<std::size_t>(n)] = gapBest(n, gk);
        gapKind[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(gk);
    }
    // The end may cut any segment: take the best kind at the last frame,
    // letting a cut mark or gap end early.
    int kind = 0;
    double score = kNegative;
    int endAt = frames;
    for (int n = frames;
         n >= std::max(0, frames - static_cast<int>(3 * unit)) && score <= kNegative / 2; --n)
        for (int k = 0; k < kKinds; ++k)
            if (best[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)] > score) {
                score = best[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)];
                kind = k;
                endAt = n;
            }
    out.clear();
    if (score <= kNegative / 2)
        return score;
    int n = endAt;
    while (n > 0) {
        const int d = length[static_cast<std::size_t>(kind)][static_cast<std::size_t>(n)];
        if (d <= 0)
            break;
        Segment s{static_cast<SegmentKind>(kind), n - d, d};
        const double sum =
            prefix[static_cast<std::size_t>(n)] - prefix[static_cast<std::size_t>(n - d)];
        if (IsMark(s.kind)) {
            const double dot = LogDensity(SegmentKind::Dot, d, unit, smear) + kModel[0].logPrior;
            const double dash = LogDensity(SegmentKind::Dash, d, unit, smear) + kModel[1].logPrior;
            const double top = std::max(dot, dash);
            s.costDot = top - dot;
            s.costDash = top - dash;
            s.evidence = sum;
        } else {
            const double e =
                LogDensity(SegmentKind::ElementGap, d, unit, smear) + kModel[2].logPrior;
            const double c = LogDensity(SegmentKind::CharGap, d, unit, smear) + kModel[3].logPrior;
            const double w =
                d >= kWordGapFrom * unit - smear
                    ? LogDensity(SegmentKind::WordGap, d, unit, smear) + kModel[4].logPrior
                    : c - 2 * (kWordGapFrom * unit - smear - d) / unit;
            const double top = std::max({e, c, w});
            s.costElement = top - e;
            s.costChar = top - c;
            s.costWord = top - w;
            s.evidence = -sum;
        }
        out.push_back(s);
        const int prev = previous[static_cast<std::size_t>(kind)][static_cast<std::size_t>(n)];
        n -= d;
        if (prev == kStart)
            break;
        kind = prev;
    }
    if (n > 0) // the start's gap runs into the window
        out.push_back(Segment{SegmentKind::WordGap, 0, n});
    std::reverse(out.begin(), out.end());
    return score;
}

void TimingDecoder::EstimateLevels(const std::vector<Segment>& segs, std::vector<float>& signal,
                                   bool replace) {
    const std::size_t n = frames_.size();
    std::vector<float> onPower(n, 0), onCount(n, 0);
    std::vector<float> offPowers;
    for (const Segment& s : segs) {
        // The edges of a segment blur through the filter: only its middle counts.
        const int edge = s.length > 4 ? 1 : 0;
        for (int i = s.start + edge; i < s.start + s.length - edge; ++i) {
            const auto f = static_cast<std::size_t>(i);
            if (f >= n)
                break;
            if (IsMark(s.kind)) {
                onPower[f] = frames_[f];
                onCount[f] = 1;
            } else {
                offPowers.push_back(frames_[f]);
            }
        }
    }
    const double keep = replace ? 0 : 0.7;
    if (offPowers.size() > 10) {
        // The median of the gaps' powers: the ends of marks that blur into
        // the gaps do not lift it as they would lift the mean. The power of
        // noise alone is exponential, its median ln 2 times its mean.
        auto middle = offPowers.begin() + static_cast<std::ptrdiff_t>(offPowers.size() / 2);
        std::nth_element(offPowers.begin(), middle, offPowers.end());
        const double gaps = std::min(*middle / std::log(2.0), NoiseFromChanges(segs));
        noise_ = keep * noise_ + (1 - keep) * std::max(1e-30, gaps);
    }
    // The tone's level near each frame: fading moves it.
    std::vector<double> power(n + 1, 0), marks(n + 1, 0); // prefix sums
    for (std::size_t i = 0; i < n; ++i) {
        power[i + 1] = power[i] + onPower[i];
        marks[i + 1] = marks[i] + onCount[i];
    }
    if (marks[n] > 5)
        signal_ = std::max(0.05 * noise_, (replace ? 0 : 0.5) * signal_ +
                                              (replace ? 1 : 0.5) * (power[n] / marks[n] - noise_));
    // The marks' level within `half` frames of frame i, leaning on `wider`
    // where they are few: `weight` dots' worth of mark frames weigh as much.
    auto level = [&](std::size_t i, std::size_t half, double weight, double wider) {
        const std::size_t lo = i > half ? i - half : 0, hi = std::min(n, i + half + 1);
        const double count = marks[hi] - marks[lo];
        const double local = count > 0 ? (power[hi] - power[lo]) / count - noise_ : wider;
        const double w = count / (count + weight * unit_);
        return std::max(0.05 * noise_, w * local + (1 - w) * wider);
    };
    // A fade's trough is followed, while a lone noise burst before a weak
    // pass, with no marks for seconds around it, does not pull the level
    // down far enough to be read as a word.
    const auto near = static_cast<std::size_t>(kLevelSeconds * frameRate_);
    const auto region = static_cast<std::size_t>(kRegionSeconds * frameRate_);
    signal.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        signal[i] = static_cast<float>(
            level(i, near, kLocalWeightDots, level(i, region, kRegionWeightDots, signal_)));
    if (n > 0) {
        const auto [low, high] = std::minmax_element(signal.begin(), signal.end());
        const double range = std::log2(static_cast<double>(*high) / *low);
        fadeOctaves_ = std::clamp(static_cast<int>(std::ceil(range + kFadeMarginOctaves)),
                                  kFadeLeastOctaves, kFadeMostOctaves);
    }
    EstimatePhase(segs);
}

// The noise from how the frames' sums change within each mark and gap read:
// two sums sumLength_ frames apart share no noise, and within one stretch of
// key-down or key-up the tone is nearly the same in both, so the median power
// of their differences tells the noise, whether or not the frames were read
// as the right kind. The gaps' median (EstimateLevels) does not: a weak
// tone's marks read as gaps lift it (in passes 15 dB below the noise, to 1.3
// or 1.5 times the noise), the marks then stand too little above it to be
// read, and the windows after read none either, a pass lost from its first
// windows to its end. The noise is the lower of the two. 20 WPM -15 dB, 30
// passes, seeds 1 / 2: 31.1 / 29.4 % of lines from the gaps alone, 42.9 /
// 43.1 with the changes; the other rows moved by less than a point.
double TimingDecoder::NoiseFromChanges(const std::vector<Segment>& segs) const {
    const auto d = static_cast<std::size_t>(sumLength_);
    const std::size_t n = sums_.size();
    std::vector<float> changes;
    changes.reserve(n);
    for (const Segment& s : segs) {
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, s.start));
        const std::size_t to =
            std::min(n, static_cast<std::size_t>(std::max<std::int64_t>(0, s.start + s.length)));
        for (std::size_t i = from + d; i < to; ++i)
            changes.push_back(std::norm(sums_[i] - sums_[i - d]));
    }
    if (changes.size() < 10)
        return std::numeric_limits<double>::infinity();
    auto middle = changes.begin() + static_cast<std::ptrdiff_t>(changes.size() / 2);
    std::nth_element(changes.begin(), middle, changes.end());
    return *middle / (2 * std::log(2.0));
}

// The tone's phase at each frame from the marks around it (carrier_phase.h):
// within kPhaseShortSeconds where the tone stands high, from the phase steps
// among them; in a weak tone within kPhaseLongSeconds, from the marks'
// periodogram, or from each mark's own frames where the keying does not
// run its phase on from one element to the next.
void TimingDecoder::EstimatePhase(const std::vector<Segment>& segs) {
    const int n = static_cast<int>(frames_.size());
    phase_.assign(static_cast<std::size_t>(n), std::complex<float>(0));
    // In a tone this weak the marks read are too often noise: a phase taken
    // from them points the wrong way as often as not, and the true marks
    // near them are read against it.
    if (signal_ < kCoherentFrom * noise_ || n == 0)
        return;
    // Each mark's frames hold its number (from 1, round from 255 to 1).
    std::vector<std::uint8_t> mark(static_cast<std::size_t>(n), 0);
    std::uint8_t id = 0;
    for (const Segment& s : segs)
        if (IsMark(s.kind)) {
            id = static_cast<std::uint8_t>(id % 255 + 1);
            for (auto i = static_cast<int>(s.start);
                 i < std::min<int>(n, static_cast<int>(s.start) + s.length); ++i)
                mark[static_cast<std::size_t>(i)] = id;
        }
    const PhaseInput in{&sums_, &mark, sumLength_, noise_};
    if (signal_ / noise_ * frameRate_ / sumLength_ >= kPhaseLongBelowHz) {
        PhaseFromNearMarks(in, static_cast<int>(kPhaseShortSeconds * frameRate_), phase_);
        return;
    }
    // The sums as a reference fitted to the follower over the frames would
    // have mixed them (kRampLeastSeconds): what is left of the tone's
    // frequency then holds over the seconds the frequency is read from, and
    // the phase found is turned back to the follower's.
    const bool steady = std::none_of(steady_.begin(), steady_.end(),
                                     [](std::complex<float> s) { return s == 0.0f; });
    std::vector<std::complex<float>> turns(steady_.begin(), steady_.end());
    std::deque<std::complex<float>> steadySums(sums_.begin(), sums_.end());
    const LongWindow window{
        static_cast<int>(kPhaseLongSeconds * frameRate_),
        static_cast<int>((steady ? kPhaseFrequencySeconds : kPhaseLongSeconds) * frameRate_),
        frameRate_,
        kPhaseSpanHz,
        kPhaseGridHz,
        steady ? static_cast<int>(kPhaseSteadySeconds * frameRate_) : 0,
        static_cast<int>(kPhaseSteadyFrequencySeconds * frameRate_)};
    if (steady) {
        turns = ReferenceTurns(in, steady_, window,
                               {static_cast<int>(kRampLeastSeconds * frameRate_),
                                static_cast<int>(kRampStrideSeconds * frameRate_), kRampGain});
        for (std::size_t i = 0; i < steadySums.size(); ++i)
            steadySums[i] *= turns[i];
    }
    const PhaseInput steadyIn{&steadySums, &mark, sumLength_, noise_};
    const std::optional<double> keying = PhaseFromLongMarks(steadyIn, window, phase_);
    if (steady)
        for (std::size_t i = 0; i < phase_.size(); ++i)
            phase_[i] *= std::conj(turns[i]);
    if (keying)
        keying_ += kKeyingLearn * (*keying - keying_);
    if (keying_ < kKeyingRunsOn) {
        phase_.assign(static_cast<std::size_t>(n), std::complex<float>(0));
        PhaseFromOwnMark(in, static_cast<int>(kPhaseLongSeconds * frameRate_), phase_);
    }
}

void TimingDecoder::LearnUnit(const std::vector<Segment>& committed, int smear) {
    if (unitFixed_)
        return;
    for (const Segment& s : committed) {
        double estimate = 0;
        double weight = 0;
        switch (s.kind) {
        case SegmentKind::Dot:
            estimate = s.length - smear, weight = 1;
            break;
        case SegmentKind::Dash:
            estimate = (s.length - smear) / 3.0, weight = 1;
            break;
        case SegmentKind::ElementGap:
            estimate = s.length + smear, weight = 0.5;
            break;
        default:
            break;
        }
        // Only confident segments teach.
        if (weight > 0 && (!IsMark(s.kind) || s.evidence > 2))
            unit_ += 0.04 * weight * (estimate - unit_);
    }
    unit_ = std::clamp(unit_, frameRate_ * 1.2 / 45, frameRate_ * 1.2 / 6);
}

// Speed from the lengths of marks and gaps (smear taken off): the dot length
// whose 1 : 3 pattern fits them best in the logarithm, each misfit counted
// at most as a factor e, so that noise and long gaps do not pull.
double TimingDecoder::FitUnit(const std::vector<double>& lengths, double fallback) const {
    if (lengths.size() < 8)
        return fallback;
    double best = fallback;
    double bestCost = std::numeric_limits<double>::infinity();
    for (double wpm = 6; wpm <= 48; wpm *= 1.02) {
        const double unit = frameRate_ * 1.2 / wpm;
        double cost = 0;
        for (const double d : lengths) {
            const double one = std::log(d / unit);
            const double three = std::log(d / (3 * unit));
            cost += std::min(1.0, std::min(one * one, three * three));
        }
        if (cost < bestCost)
            bestCost = cost, best = unit;
    }
    return best;
}

std::vector<double> TimingDecoder::Runs(const std::vector<Segment>& segs, int smear) {
    std::vector<double> lengths;
    for (const Segment& s : segs) {
        if (s.kind == SegmentKind::WordGap)
            continue;
        const double d = IsMark(s.kind) ? s.length - smear : s.length + smear;
        if (d >= 1)
            lengths.push_back(d);
    }
    return lengths;
}

namespace {
// The share of dashes among the marks read; -1 when too few marks to tell.
double DashShare(const std::vector<Segment>& segs) {
    int marks = 0, dashes = 0;
    for (const Segment& s : segs) {
        marks += IsMark(s.kind) ? 1 : 0;
        dashes += s.kind == SegmentKind::Dash ? 1 : 0;
    }
    return marks < 12 ? -1 : static_cast<double>(dashes) / marks;
}
} // namespace

// A change of speed beyond what learning follows. The dot length fitted to
// the marks and gaps read is taken when it differs much. But the search
// reads with the present dot length, and its readings fit it: three times
// too short, every dot reads as a dash and every dash as dashes split by
// dips; three times too long, dashes read as dots and dots as noise. The
// beacon's text holds dots and dashes alike, so marks read nearly all as one
// element are read again at three times or a third of the dot length. In a
// weak tone the dots drown first and the marks left read mostly as dashes,
// as if the dot were three times longer, and at that length they read mixed
// too: the other length is taken only where its reading also explains the
// window's frames clearly better than the present one's (the search's
// score, over the same ratios), so a speed the windows before agreed on
// holds until the evidence clearly moves. A dot length half again or two
// thirds of the keyer's is a trap of its own (a slow keyer read fast: each
// dash read as two, each dot as a long dot, and dots and dashes mixed), so
// each window is also read at those lengths under the same rule (TryUnits).
//
// A dot length that has stood through a window is changed only when two
// windows in a row prefer another (proposedUnit_). In a tone 15 dB below the
// noise one window in some twenty read a third, three times or two thirds
// of a 20 WPM keyer's dot length 10 to 18 nats better than the true one, and
// a pass that took it lost its rest: three times too long, the drowned dots
// leave too few marks to tell the length again. Such a window came as early
// as a pass's third. A keyer's real change of speed is followed a window
// later.
void TimingDecoder::ChooseUnit(const std::vector<float>& llr, std::vector<Segment>& segs) {
    const double before = unit_;
    double score = Search(unit_, kReadPenalty, llr, segs);
    if (proposedUnit_ > 0) {
        // The last window preferred this dot length: taken if this one does.
        std::vector<Segment> trial;
        const double trialScore = Search(proposedUnit_, kReadPenalty, llr, trial);
        const double proposed = proposedUnit_;
        proposedUnit_ = 0;
        if (trialScore > score + kSwitchScore) {
            unit_ = proposed;
            segs = std::move(trial);
            unitStood_ = 0;
            return;
        }
    }
    const std::vector<Segment> present = segs;
    ChangeUnit(llr, segs, score);
    if (unitStood_ > 0 && std::abs(std::log(unit_ / before)) > 0.2) {
        proposedUnit_ = unit_;
        unit_ = before;
        segs = present;
    }
    unitStood_ = unit_ == before ? unitStood_ + 1 : 0;
}

// The rules by which one window's reading changes the dot length (see
// ChooseUnit); `score` is the reading's at the present one.
void TimingDecoder::ChangeUnit(const std::vector<float>& llr, std::vector<Segment>& segs,
                               double score) {
    const double fitted = FitUnit(Runs(segs, EdgeShift()), unit_);
    if (std::abs(std::log(fitted / unit_)) > 0.2) {
        unit_ = fitted;
        score = Search(unit_, kReadPenalty, llr, segs);
    }
    if (unitStood_ < kSettledWindows || unitStood_ % kSettledTrialEvery == 0)
        score = TryUnits(llr, segs, score);
    const double share = DashShare(segs);
    if (share < 0)
        return;
    const double factor = share > kOneSided ? 3 : share < 1 - kOneSided ? 1.0 / 3 : 1;
    const double u = std::clamp(factor * unit_, frameRate_ * 1.2 / 45, frameRate_ * 1.2 / 6);
    if (std::abs(std::log(u / unit_)) <= 0.2)
        return;
    std::vector<Segment> trial;
    const double trialScore = Search(u, kReadPenalty, llr, trial);
    const double again = DashShare(trial);
    if (again >= 1 - kOneSided && again <= kOneSided && trialScore > score + kSwitchScore) {
        unit_ = u;
        segs = std::move(trial);
    }
}

// Reads the window at kTrialFactors of the present dot length and takes the
// best reading that scores kSwitchScore better than the present one.
double TimingDecoder::TryUnits(const std::vector<float>& llr, std::vector<Segment>& segs,
                               double score) {
    double bestUnit = unit_, best = score + kSwitchScore;
    std::vector<Segment> bestSegs;
    for (const double factor : kTrialFactors) {
        const double u = std::clamp(factor * unit_, frameRate_ * 1.2 / 45, frameRate_ * 1.2 / 6);
        if (std::abs(std::log(u / unit_)) <= 0.2)
            continue;
        std::vector<Segment> trial;
        const double trialScore = Search(u, kReadPenalty, llr, trial);
        if (trialScore > best) {
            best = trialScore;
            bestUnit = u;
            bestSegs = std::move(trial);
        }
    }
    if (bestUnit == unit_)
        return score;
    unit_ = bestUnit;
    segs = std::move(bestSegs);
    return best;
}

void TimingDecoder::Decide(bool final) {
    const int smear = EdgeShift();
    std::vector<float> signal;
    std::vector<float> llr;
    std::vector<Segment> segs;
    if (!started_) {
        InitialLevels();
        started_ = true;
        // Rounds of reading and fitting start at 20 WPM: a dot length far
        // off reads a slower keyer's dots as dashes and a faster one's dashes
        // as dots, and the lengths then fit the true one.
        // The first window: speed and levels from each other, a few rounds.
        signal.assign(frames_.size(), static_cast<float>(signal_));
        for (int round = 0; round < 4; ++round) {
            Likelihoods(signal, llr);
            const double score = Search(unit_, kReadPenalty, llr, segs);
            if (!unitFixed_)
                TryUnits(llr, segs, score);
            if (!unitFixed_)
                unit_ = FitUnit(Runs(segs, smear), unit_);
            EstimateLevels(segs, signal, true);
        }
    }
    // The tone's level where the last window left it: the frames still open
    // keep theirs, new ones start from the last.
    signal.assign(levels_.begin(), levels_.end());
    signal.resize(frames_.size(), levels_.empty() ? static_cast<float>(signal_) : levels_.back());
    Likelihoods(signal, llr);
    // ChooseUnit leaves the segments read at the dot length it chose.
    if (unitFixed_)
        Search(unit_, kReadPenalty, llr, segs);
    else
        ChooseUnit(llr, segs);
    for (int round = 0; round < 2; ++round) {
        EstimateLevels(segs, signal, false);
        Likelihoods(signal, llr);
        Search(unit_, kReadPenalty, llr, segs);
    }
    levels_.assign(signal.begin(), signal.end());

    // Decide the segments up to the end of the last mark before the open part.
    const int size = static_cast<int>(frames_.size());
    const int open = final ? 0 : static_cast<int>(kLookaheadSeconds * frameRate_);
    int cut = 0;
    std::size_t take = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const Segment& s = segs[i];
        if (s.start + s.length > size - open)
            break;
        if (IsMark(s.kind) || final) {
            cut = s.start + s.length;
            take = i + 1;
        }
    }
    if (take == 0 && !final) {
        // No mark for a whole window: a long gap, decided as far as it is open.
        cut = size - open;
        decided_.push_back(Segment{SegmentKind::WordGap, first_, cut});
        inLongGap_ = true;
    } else if (take > 0) {
        inLongGap_ = false;
    }
    std::vector<Segment> committed(segs.begin(), segs.begin() + static_cast<std::ptrdiff_t>(take));
    LearnUnit(committed, EdgeShift());
    sumLength_ = std::clamp(static_cast<int>(std::lround(unit_ / kSumPerDot)), 1, kMaxSum);
    for (Segment& s : committed) {
        s.start += first_;
        decided_.push_back(s);
    }
    if (final)
        cut = size;
    if (probe_)
        probe_(first_, std::span<const float>(llr).first(static_cast<std::size_t>(cut)));
    Publish(llr, final ? FramesSeen()
                       : FramesSeen() - static_cast<std::int64_t>(kReleaseLagSeconds * frameRate_));
    frames_.erase(frames_.begin(), frames_.begin() + cut);
    sums_.erase(sums_.begin(), sums_.begin() + cut);
    steady_.erase(steady_.begin(), steady_.begin() + cut);
    phase_.clear();
    levels_.erase(levels_.begin(),
                  levels_.begin() +
                      std::min<std::ptrdiff_t>(cut, static_cast<std::ptrdiff_t>(levels_.size())));
    first_ += cut;
}

} // namespace kestivo::cw
