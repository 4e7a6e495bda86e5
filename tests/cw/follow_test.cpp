// Following the tone: a channel's oscillator stays on a weak tone, steady or
// drifting, from audio keyed here (the generator's keyer and channel).
#include "channel.h"

#include "kestivo/cwgen/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

struct FollowCase {
    const char* name;
    double driftHzPerS;
    double snrDb;   // key-down tone over the noise in 2,500 Hz
    double worstHz; // the largest miss allowed once settled
};

class FollowTone : public testing::TestWithParam<FollowCase> {};

// Noise in the gaps between marks must not push the oscillator about (a
// coherent sum over a third of a dot loses much of a tone 10 Hz off), and a steady
// drift must not leave it lagging behind.
TEST_P(FollowTone, StaysOnTheTone) {
    const FollowCase& c = GetParam();
    std::string text;
    for (int i = 0; i < 2; ++i)
        text += "RU2VEZ = S1 80 40 C0 FF = M4 0A7 B7A = S2 97 96 12 43 = M6 A92 41E 1 ";
    cwgen::KeyerOptions keyer;
    keyer.toneHz = 600;
    keyer.leadSeconds = 1;
    cwgen::ChannelOptions channel;
    channel.snrDb = c.snrDb;
    channel.driftHzPerS = c.driftHzPerS;
    const std::vector<float> audio = cwgen::KeyAndDegrade(text, keyer, channel, 5);
    // Started 3 Hz off, as a tone found in the spectrum may be.
    Channel follower(keyer.sampleRate, keyer.toneHz + 3, 0, true);
    const auto step = static_cast<std::size_t>(keyer.sampleRate / 10);
    double worst = 0;
    for (std::size_t at = 0; at + step <= audio.size(); at += step) {
        follower.Feed(audio.data() + at, step);
        const double t = static_cast<double>(at + step) / keyer.sampleRate;
        if (t < 5) // settling
            continue;
        worst = std::max(worst, std::abs(follower.ToneHz() - (keyer.toneHz + c.driftHzPerS * t)));
    }
    EXPECT_LT(worst, c.worstHz);
}

INSTANTIATE_TEST_SUITE_P(Tones, FollowTone,
                         testing::Values(FollowCase{"steady_weak", 0, -12, 4},
                                         FollowCase{"steady_weaker", 0, -15, 6},
                                         FollowCase{"drifting", 10, -9, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::cw
