// How soon the text follows the audio: once the beacon is heard, each word
// comes out within about a second of its last element, as a listening
// window needs. From audio keyed here, fed in 20 ms pieces as a sound card
// gives it; the delay is counted on the audio's clock (the audio fed when a
// word came out less the end of its last mark).
#include "kestivo/cw/decoder.h"
#include "kestivo/cwgen/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

struct LatencyCase {
    const char* name;
    double wpm;
    double snrDb;
    double mostSeconds; // the longest a word may wait
};

class Latency : public testing::TestWithParam<LatencyCase> {};

TEST_P(Latency, WordsFollowTheAudioOnceTheBeaconIsHeard) {
    const LatencyCase& c = GetParam();
    const std::string sent =
        "RU2VEZ DE DL1ABC = M2 1A2 3F4 = S1 80 40 C0 FF = M6 0A1 3F2 2 = RU2VEZ";
    cwgen::KeyerOptions keyer;
    keyer.wpm = c.wpm;
    cwgen::ChannelOptions channel;
    channel.snrDb = c.snrDb;
    const std::vector<float> audio = cwgen::KeyAndDegrade(sent, keyer, channel, 3);
    Decoder decoder(keyer.sampleRate, 1);
    std::string text;
    // Each word's wait, from the first piece after the beacon was heard (the
    // words held until then all come out at once).
    std::vector<double> waits;
    bool heard = false;
    const std::size_t piece = static_cast<std::size_t>(keyer.sampleRate) / 50;
    for (std::size_t at = 0; at < audio.size(); at += piece) {
        const std::size_t n = std::min(piece, audio.size() - at);
        decoder.Feed(audio.data() + at, n);
        const double fed = static_cast<double>(at + n) / keyer.sampleRate;
        const std::vector<ReceivedChar> out = decoder.TakeText();
        for (std::size_t i = 0; i < out.size(); ++i) {
            text += static_cast<char>(out[i].ch);
            const bool wordEnd =
                out[i].ch != U' ' && (i + 1 == out.size() || out[i + 1].ch == U' ');
            if (heard && wordEnd)
                waits.push_back(fed - out[i].time);
        }
        heard = heard || !out.empty();
    }
    decoder.Finish();
    for (const ReceivedChar& r : decoder.TakeText())
        text += static_cast<char>(r.ch);
    EXPECT_EQ(text, sent);
    // All but the words held until the beacon was heard.
    EXPECT_GE(waits.size(), 10u);
    for (const double w : waits)
        EXPECT_LE(w, c.mostSeconds);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Latency,
                         testing::Values(LatencyCase{"wpm20", 20, 6, 1.5},
                                         LatencyCase{"wpm25_noisy", 25, -3, 1.5},
                                         LatencyCase{"wpm12", 12, 6, 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::cw
