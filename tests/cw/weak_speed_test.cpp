// The speed the decoder times a weak keyer at: from audio keyed here (the
// generator's keyer and white noise), through the whole decoder.
#include "kestivo/cw/decoder.h"
#include "kestivo/cwgen/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

struct SpeedCase {
    const char* name;
    double wpm;
    double snrDb;       // key-down tone over the noise in 2,500 Hz
    unsigned seed = 11; // the noise's
    double seconds = 0; // of the audio fed before the speed is read (0: all of it)
};

class WeakSpeed : public testing::TestWithParam<SpeedCase> {};

// The dot length settles on the keyer's, not on a third or three times it:
// read with a third of it, every dot is a dash and every dash dashes split
// by dips, and in noise the marks' lengths fit that reading as well as the
// right one. At 15 dB below the noise most dots drown and the marks left
// read mostly as dashes, and at three times the dot length as dots and
// dashes, as the right reading would (in the noise of seed 2 a 20 WPM keyer
// was timed at 7 WPM); a keyer that slow must still be followed from the
// first guess of 20 WPM. And it settles within the first windows: a slow
// keyer first read at 20 WPM reads as that (each dash split into two
// shorter ones, each dot a long dot), and learning alone crept to its speed
// over most of a minute, the pass's first lines read at the wrong one.
TEST_P(WeakSpeed, TimedAtTheKeyersSpeed) {
    const SpeedCase& c = GetParam();
    std::string text;
    for (int i = 0; i < 2; ++i)
        text += "RU2VEZ = S1 80 40 C0 FF = M4 0A7 B7A = S2 97 96 12 43 = M6 A92 41E 1 ";
    cwgen::KeyerOptions keyer;
    keyer.wpm = c.wpm;
    keyer.leadSeconds = 3;
    cwgen::ChannelOptions channel;
    channel.snrDb = c.snrDb;
    const std::vector<float> audio = cwgen::KeyAndDegrade(text, keyer, channel, c.seed);
    Decoder decoder(keyer.sampleRate, 1);
    if (c.seconds > 0) {
        decoder.Feed(audio.data(), static_cast<std::size_t>(c.seconds * keyer.sampleRate));
    } else {
        decoder.Feed(audio.data(), audio.size());
        decoder.Finish();
    }
    EXPECT_NEAR(decoder.status().wpm, c.wpm, 0.15 * c.wpm);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WeakSpeed,
                         testing::Values(SpeedCase{"slow_12", 12, -12},
                                         SpeedCase{"slow_15", 12, -15},
                                         SpeedCase{"usual_12", 20, -12},
                                         SpeedCase{"usual_15", 20, -15, 2},
                                         SpeedCase{"slowest_6", 7, -6}, SpeedCase{"fast_9", 25, -9},
                                         SpeedCase{"slow_12_early", 12, -12, 1, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A speed that has stood through the pass's first windows holds to its end.
// At 15 dB below the noise one window in some twenty reads a third, three
// times or two thirds of the keyer's dot length better than the keyer's own;
// taken from that one window, the rest of a pass was read at 7 or 35 WPM
// (in these seeds' noise).
class HeldSpeed : public testing::TestWithParam<unsigned> {};

TEST_P(HeldSpeed, HoldsThroughThePass) {
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += "RU2VEZ = S1 80 40 C0 FF = M4 0A7 B7A = S2 97 96 12 43 = M6 A92 41E 1 = "
                "M2 400 963 = S1 6D D4 AD 14 ";
    cwgen::KeyerOptions keyer;
    keyer.leadSeconds = 3;
    cwgen::ChannelOptions channel;
    channel.snrDb = -15;
    const std::vector<float> audio = cwgen::KeyAndDegrade(text, keyer, channel, GetParam());
    Decoder decoder(keyer.sampleRate, 1);
    const auto step = static_cast<std::size_t>(5 * keyer.sampleRate);
    for (std::size_t at = 0; at < audio.size(); at += step) {
        decoder.Feed(audio.data() + at, std::min(step, audio.size() - at));
        if (static_cast<double>(at) > 30 * keyer.sampleRate) {
            ASSERT_NEAR(decoder.status().wpm, keyer.wpm, 0.25 * keyer.wpm)
                << "at " << static_cast<double>(at) / keyer.sampleRate << " s";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeldSpeed, testing::Values(1u, 8u));

} // namespace
} // namespace kestivo::cw
