// The channel's oscillator follows the tone: keyed beacon text, drifting or
// not, in white noise; after the first seconds the oscillator's frequency
// stays near the tone's.
#include "channel.h"
#include "keyed_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct FollowCase {
    const char* name;
    double driftHzPerS;
    double snrDb;
    double startOffsetHz; // where the channel starts from the tone
    double mostRmsHz;     // the oscillator's error after the first 5 s
};

class ToneFollower : public testing::TestWithParam<FollowCase> {};

TEST_P(ToneFollower, StaysOnTheTone) {
    const FollowCase& c = GetParam();
    using namespace kestivo;
    constexpr double kTone = 1500;
    double sumSquares = 0, count = 0, worst = 0;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const cwtest::KeyedPass pass =
            cwtest::KeyPass(seed, kTone, 5, 6, c.snrDb, c.driftHzPerS, 35);
        const std::vector<float>& audio = pass.audio;
        // The channel starts where the tone stands when the keying begins (as the
        // tone search finds it), give or take the offset.
        cw::Channel follower(8000, kTone + c.driftHzPerS * pass.leadSeconds + c.startOffsetHz, 0,
                             true);
        for (std::size_t at = 0; at < audio.size(); at += 400) {
            const std::size_t n = std::min<std::size_t>(400, audio.size() - at);
            follower.Feed(audio.data() + at, n);
            const double t = static_cast<double>(at + n) / 8000;
            if (t < 5)
                continue;
            const double error = follower.ToneHz() - (kTone + c.driftHzPerS * t);
            sumSquares += error * error;
            count += 1;
            worst = std::max(worst, std::abs(error));
        }
    }
    const double rms = std::sqrt(sumSquares / count);
    EXPECT_LT(rms, c.mostRmsHz) << "worst " << worst << " Hz";
    // Never outside the channel's +-40 Hz pass.
    EXPECT_LT(worst, 30);
}

INSTANTIATE_TEST_SUITE_P(Channel, ToneFollower,
                         testing::Values(FollowCase{"steady_strong", 0, 0, 4, 1.0},
                                         FollowCase{"steady_weak", 0, -12, 4, 5.0},
                                         FollowCase{"drift_up", 10, -9, 0, 3.5},
                                         FollowCase{"drift_down_fast", -20, -6, 3, 3.5},
                                         FollowCase{"drift_up_weak", 10, -12, 0, 5.0},
                                         FollowCase{"steady_weakest", 0, -15, 2, 4.5},
                                         FollowCase{"steady_weak_still", 0, -12, 0, 2.0},
                                         FollowCase{"steady_weakest_still", 0, -15, 0, 2.9}),
                         [](const testing::TestParamInfo<FollowCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// Digital silence before a clean tone (a recording keyed without noise): the
// follower has nothing to weigh at first and must neither move nor lose the
// tone for good.
TEST(ToneFollowerSilence, SilenceThenACleanToneKeepsTheOscillator) {
    using namespace kestivo;
    constexpr double kTone = 700;
    std::vector<float> audio(2 * 8000, 0.0f);
    for (int i = 0; i < 3 * 8000; ++i)
        audio.push_back(
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (kTone + 2) * i / 8000)));
    cw::Channel follower(8000, kTone, 0, true);
    follower.Feed(audio.data(), 2 * 8000);
    EXPECT_DOUBLE_EQ(follower.ToneHz(), kTone);
    follower.Feed(audio.data() + 2 * 8000, audio.size() - 2 * 8000);
    EXPECT_NEAR(follower.ToneHz(), kTone + 2, 1.0);
}

} // namespace
