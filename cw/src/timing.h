// Marks and gaps from the power of one tone: a semi-Markov Viterbi search over
// the frames of a window finds the likeliest sequence of dots, dashes and
// element, character and word gaps, from per-frame log-likelihood ratios
// (tone on against tone off) and the durations Morse timing allows. Summing
// the ratios over a segment is the matched filter at that segment's length.
#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace kestivo::cw {

enum class SegmentKind : std::uint8_t { Dot, Dash, ElementGap, CharGap, WordGap };

inline bool IsMark(SegmentKind kind) {
    return kind == SegmentKind::Dot || kind == SegmentKind::Dash;
}

// One decided mark or gap with what the other labels would cost (in nats,
// 0 for the likeliest label): the levels and the speed are estimated from
// these.
struct Segment {
    SegmentKind kind;
    std::int64_t start;               // first frame, counted from the channel's first frame
    int length;                       // frames
    double costDot = 0, costDash = 0; // marks
    double costElement = 0, costChar = 0, costWord = 0; // gaps
    double evidence = 0; // marks: summed log-likelihood ratio (how sure the mark is there)
};

// Frames go in as the channel makes them; segments come out once later frames
// can no longer change them (a few seconds behind).
class TimingDecoder {
public:
    explicit TimingDecoder(double frameRate);

    // One baseband sample of the tone (the channel's 250 Hz output), with
    // the turn that reads it as a steady oscillator would have mixed it (a
    // unit phasor; 0 where there is none, as while the channel's oscillator
    // follows a drift). The oscillator that follows the tone swings with the
    // noise in a weak one: a weak tone's phase, read over a second of marks,
    // is read where every frame has the turn as a reference fitted to the
    // turns over the window mixes them (EstimatePhase).
    void AddFrame(std::complex<float> z, std::complex<float> steady = 1);
    // No more frames: every segment is decided.
    void Finish();
    // Segments decided since the last call.
    std::vector<Segment> TakeSegments();
    // The log-likelihood ratios (tone on against tone off) of the frames
    // released since the last call, for the search over the beacon's words,
    // in runs read at one dot length each (the one estimated when they were
    // released): a caller taking them at any moment reads them alike.
    struct Evidence {
        std::vector<float> llr;
        double unit = 0;
    };
    std::vector<Evidence> TakeEvidence();

    // Dot length in frames (estimated unless fixed).
    double Unit() const { return unit_; }
    void FixUnit(double frames);
    void AutoUnit();
    // Key-down tone power over noise power in the channel, both estimated.
    double SignalToNoise() const { return noise_ > 0 ? signal_ / noise_ : 0; }
    double NoisePower() const { return noise_; }
    // Noise bandwidth (Hz) of the power the levels are measured on: the
    // coherent sum's, within the channel filter's 120 Hz.
    double NoiseBandwidth() const { return std::min(120.0, frameRate_ / sumLength_); }
    // Sees the per-frame log-likelihood ratios of the frames as they are
    // decided, for measuring the evidence (the first frame's number, counted
    // from the channel's first frame, and the ratios).
    using EvidenceProbe = std::function<void(std::int64_t, std::span<const float>)>;
    void SetEvidenceProbe(EvidenceProbe probe) { probe_ = std::move(probe); }
    // Low latency (the default): between the windows' searches, previews
    // release the ratios of the newest frames every kPreviewSeconds (see
    // Preview). Off, the ratios go out only from the windows' searches, each
    // frame read with the marks of the seconds after it: a recording's
    // text reads better and costs less. Set before the first frame.
    void SetLowLatency(bool on) { lowLatency_ = on; }
    // Frames fed so far.
    std::int64_t FramesSeen() const { return first_ + static_cast<std::int64_t>(frames_.size()); }

private:
    struct Path;
    void Decide(bool final);
    void Preview();
    std::int64_t PreviewStep() const;
    void Publish(const std::vector<float>& llr, std::int64_t until);
    void Release(std::vector<float>::const_iterator from, std::vector<float>::const_iterator to);
    double Search(double unit, double penalty, const std::vector<float>& llr,
                  std::vector<Segment>& out) const;
    void Likelihoods(const std::vector<float>& signal, std::vector<float>& llr) const;
    void EstimateLevels(const std::vector<Segment>& segs, std::vector<float>& signal, bool replace);
    void InitialLevels();
    void EstimatePhase(const std::vector<Segment>& segs);
    double NoiseFromChanges(const std::vector<Segment>& segs) const;
    // Frames by which marks read longer (gaps shorter) than keyed. The
    // coherent sum ramps the amplitude linearly over its length, and a mark's
    // edges are read near half amplitude: the sum leaves lengths as they are.
    int EdgeShift() const { return 0; }
    double FitUnit(const std::vector<double>& lengths, double fallback) const;
    static std::vector<double> Runs(const std::vector<Segment>& segs, int smear);
    // Sets unit_ and leaves `segs` as read at it (Search with kReadPenalty).
    void ChooseUnit(const std::vector<float>& llr, std::vector<Segment>& segs);
    void ChangeUnit(const std::vector<float>& llr, std::vector<Segment>& segs, double score);
    double TryUnits(const std::vector<float>& llr, std::vector<Segment>& segs, double score);
    void LearnUnit(const std::vector<Segment>& committed, int smear);

    double frameRate_;
    std::deque<float> frames_;               // power of the undecided frames
    std::deque<std::complex<float>> sums_;   // their coherent sums (frames_ is their power)
    std::deque<std::complex<float>> steady_; // their turns to a steady oscillator (AddFrame)
    // The tone's phase at each undecided frame as a unit phasor, from the
    // marks around it (0 where none tell it): the frames are weighed
    // coherently where it is known.
    std::vector<std::complex<float>> phase_;
    std::deque<float> levels_; // the tone's level estimated at each of them
    std::int64_t first_ = 0;   // frame number of frames_.front()
    double unit_;
    bool unitFixed_ = false;
    bool started_ = false;  // levels and unit have a first estimate
    bool inLongGap_ = true; // the window starts inside a long gap, not right after a mark
    bool lowLatency_ = true;
    // Windows in a row that kept the dot length they began with (see
    // kSettledWindows).
    int unitStood_ = 0;
    // A dot length that one window's reading preferred to one that had stood
    // (ChooseUnit); the next window takes it only if it prefers it too.
    double proposedUnit_ = 0;
    double noise_ = 0, signal_ = 0;
    std::vector<Segment> decided_;
    std::vector<Evidence> evidence_; // released frames' ratios not yet taken
    std::int64_t released_ = 0;      // frames whose ratios were released
    // The ratios the last preview read, from frame previewFirst_ on.
    std::vector<float> preview_;
    std::int64_t previewFirst_ = 0;
    std::array<std::complex<float>, 12> recent_{}; // the last baseband samples
    std::int64_t recentAt_ = 0;
    int sumLength_ = 1; // samples summed per frame
    // How far the carrier's phase runs on from one element to the next,
    // learnt over the windows (1: a running oscillator keyed; 0: each
    // element's tone started afresh).
    double keying_ = 1;
    // How far below the level estimate a mark's power may stand, in octaves,
    // from how far the levels ranged over the last window.
    int fadeOctaves_ = 4;
    EvidenceProbe probe_;
};

} // namespace kestivo::cw
