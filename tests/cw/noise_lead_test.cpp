// A short, clear pass after a long stretch of noise alone: the decoder has
// settled its levels and speed on noise, and a listening window that starts
// early hears just this. From audio keyed here, fed in 20 ms pieces as a
// sound card gives it.
#include "kestivo/cw/decoder.h"
#include "kestivo/cwgen/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

struct LeadCase {
    const char* name;
    double leadSeconds; // noise alone before the first element
    double snrDb;
};

class NoiseLead : public testing::TestWithParam<LeadCase> {};

TEST_P(NoiseLead, ShortPassStillDecodes) {
    const LeadCase& c = GetParam();
    const std::string sent = "DA2ROV = S2 9A 21 8C D2 = M4 003 01F = DA2ROV";
    cwgen::KeyerOptions keyer;
    keyer.leadSeconds = c.leadSeconds;
    cwgen::ChannelOptions channel;
    channel.snrDb = c.snrDb;
    const std::vector<float> audio = cwgen::KeyAndDegrade(sent, keyer, channel, 5);
    Decoder decoder(keyer.sampleRate, 1);
    std::string text;
    const std::size_t piece = static_cast<std::size_t>(keyer.sampleRate) / 50;
    for (std::size_t at = 0; at < audio.size(); at += piece) {
        decoder.Feed(audio.data() + at, std::min(piece, audio.size() - at));
        for (const ReceivedChar& r : decoder.TakeText())
            text += static_cast<char>(r.ch);
    }
    decoder.Finish();
    for (const ReceivedChar& r : decoder.TakeText())
        text += static_cast<char>(r.ch);
    EXPECT_EQ(text, sent);
}

INSTANTIATE_TEST_SUITE_P(Leads, NoiseLead,
                         testing::Values(LeadCase{"none", 0.5, 10}, LeadCase{"short", 5, 10},
                                         LeadCase{"long", 40, 10}, LeadCase{"long_weak", 40, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestivo::cw
