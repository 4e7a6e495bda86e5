// The tone's phase at each frame of the timing search, from the coherent
// sums of the frames read as marks around it: where the marks tell it, a
// frame's evidence weighs the tone coherently.
#pragma once

#include <complex>
#include <cstdint>
#include <deque>
#include <vector>

namespace kestivo::cw {

struct PhaseInput {
    const std::deque<std::complex<float>>* sums; // every frame's coherent sum
    const std::vector<std::uint8_t>* mark;       // 1 where a frame is read as a mark
    int lag;      // frames one sum spans: sums nearer than this share noise
    double noise; // noise power of one sum
};

// Each frame's phasor, scaled to the von Mises concentration of the phase
// over the tone's amplitude (0 where the marks within `half` frames are too
// few). The frequency left over after the channel's oscillator comes from
// the phase steps among those marks: for a window of some tens of
// milliseconds, where a few elements hold the phase.
void PhaseFromNearMarks(const PhaseInput& in, int half, std::vector<std::complex<float>>& phase);

// The same over a long window (a second or so), where the frequency left
// over turns the phase many times: it is the peak of the marks' periodogram
// on a grid of `gridHz` steps up to `spanHz` either way of 0.
void PhaseFromLongMarks(const PhaseInput& in, int half, double frameRate, double spanHz,
                        double gridHz, std::vector<std::complex<float>>& phase);

} // namespace kestivo::cw
