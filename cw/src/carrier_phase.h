// The tone's phase at each frame of the timing search, from the coherent
// sums of the frames read as marks around it: where the marks tell it, a
// frame's evidence weighs the tone coherently.
#pragma once

#include <complex>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace kestivo::cw {

struct PhaseInput {
    const std::deque<std::complex<float>>* sums; // every frame's coherent sum
    // Where a frame is read as a mark, the number of its mark (counted from 1,
    // round from 255 to 1); 0 in the gaps.
    const std::vector<std::uint8_t>* mark;
    int lag;      // frames one sum spans: sums nearer than this share noise
    double noise; // noise power of one sum
};

// Each frame's phasor, scaled to the von Mises concentration of the phase
// over the tone's amplitude (0 where the marks within `half` frames are too
// few). The frequency left over after the channel's oscillator comes from
// the phase steps among those marks: for a window of some tens of
// milliseconds, where a few elements hold the phase.
void PhaseFromNearMarks(const PhaseInput& in, int half, std::vector<std::complex<float>>& phase);

// The windows of PhaseFromLongMarks, in frames either way of each frame:
// the phase from the marks within `half`, at the frequency read from those
// within `frequencyHalf` (the peak of their periodogram on a grid of `gridHz`
// steps up to `spanHz` either way of 0). Where `steadyHalf` is set, a frame
// whose marks within `steadyFrequencyHalf` peak higher per mark frame than
// within `frequencyHalf` (a tone that holds its frequency that long) takes
// its phase from the marks within `steadyHalf` at that peak's frequency.
struct LongWindow {
    int half;
    int frequencyHalf;
    double frameRate;
    double spanHz;
    double gridHz;
    int steadyHalf = 0;
    int steadyFrequencyHalf = 0;
};

// The same over a long window (a second or so), where the frequency left
// over turns the phase many times (see LongWindow). Returns how
// far the keying's phase runs on from one element to the next: the mean
// cosine between each mark's own sum and the sum of the other marks of its
// window (weighed by their sizes), near 1 for a running oscillator keyed,
// near 0 for a keyer that starts each element's tone afresh (nothing where
// no mark has others in its window).
std::optional<double> PhaseFromLongMarks(const PhaseInput& in, const LongWindow& window,
                                         std::vector<std::complex<float>>& phase);

// How coherently the marks add up: over windows of `window.frequencyHalf`
// frames either way, centred every `stride` frames, the mean of the peak of
// the marks' periodogram (as in PhaseFromLongMarks, from every lag-th sum)
// per mark sum. The same marks read against two references compare: the
// one that leaves the tone's frequency steadier reads higher.
double MarkCoherence(const PhaseInput& in, const LongWindow& window, int stride);

// The turns of the channel's follower ahead of a steady oscillator (unit
// phasors, one a frame), less a smooth reference fitted to them by least
// squares over all the frames: a fixed frequency (`degree` 1) or a
// frequency that ramps at a fixed rate (2). Sums turned by the result are
// read as that reference would have mixed them.
std::vector<std::complex<float>> TurnsLessFit(const std::deque<std::complex<float>>& turns,
                                              int degree);

// The choice between TurnsLessFit's references: the ramp is tried where
// there are at least `rampLeast` frames (over fewer, the ramp fitted is
// mostly the follower's wander) and taken where the marks read against it
// are `rampGain` times as coherent (MarkCoherence over
// `window.steadyFrequencyHalf`, every `stride` frames) as against the fixed
// frequency. Returns the turns chosen.
struct RampChoice {
    int rampLeast;
    int stride;
    double rampGain;
};
std::vector<std::complex<float>> ReferenceTurns(const PhaseInput& in,
                                                const std::deque<std::complex<float>>& turns,
                                                const LongWindow& window, const RampChoice& choice);

// The phase of a frame read as a mark from the other frames of its own mark
// alone, turned back by the frequency left over from the phase steps within
// marks up to `stepHalf` frames away (steps within a mark hold whatever phase
// each element starts at). For a keyer whose phase does not run on from one
// element to the next. Frames in gaps get none.
void PhaseFromOwnMark(const PhaseInput& in, int stepHalf, std::vector<std::complex<float>>& phase);

} // namespace kestivo::cw
