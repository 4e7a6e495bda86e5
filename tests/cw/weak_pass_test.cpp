// Whole weak passes through the decoder: random beacon passes keyed here,
// 15 dB below the noise in 2,500 Hz, decoded as a recording.
#include "kestivo/cw/decoder.h"
#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace kestivo::cw {
namespace {

// Lines of `pass` found whole, each once, in the decoder's text.
int LinesRead(const cwgen::BeaconPass& pass, const std::vector<ReceivedChar>& text) {
    std::string received = " ";
    for (const ReceivedChar& c : text)
        received += static_cast<char>(c.ch);
    received += " ";
    std::istringstream sent(pass.text);
    int read = 0;
    for (std::string line; std::getline(sent, line);) {
        if (line.size() < 3) // "=" and "+"
            continue;
        const std::size_t at = received.find(" " + line + " ");
        if (at != std::string::npos) {
            ++read;
            received.replace(at, line.size() + 2, " | ");
        }
    }
    return read;
}

// A window whose marks all read as gaps leaves the weak tone's frames among
// the gaps, and their median read the noise 1.3 to 1.5 times too high: the
// marks then stood too little above it to be read, and the windows after read
// none either. In these seeds' noise, the six passes gave 15 of their 56
// lines with the noise from the gaps alone, and give 34.
TEST(WeakPasses, WindowsWithoutMarksDoNotStrandThePass) {
    int read = 0;
    for (const std::uint64_t seed : {8u, 11u, 12u, 21u, 27u, 38u}) {
        const cwgen::BeaconPass pass = cwgen::RandomBeaconPass(seed, 8, 10);
        cwgen::KeyerOptions keyer;
        keyer.leadSeconds = 3;
        keyer.sampleRate = 8000;
        cwgen::ChannelOptions channel;
        channel.snrDb = -15;
        const std::vector<float> audio = cwgen::KeyAndDegrade(pass.text, keyer, channel, seed);
        Decoder decoder(keyer.sampleRate, 1, Mode::Recording);
        decoder.Feed(audio.data(), audio.size());
        decoder.Finish();
        read += LinesRead(pass, decoder.TakeText());
    }
    EXPECT_GE(read, 26);
}

} // namespace
} // namespace kestivo::cw
