// A random beacon pass keyed for the channel's tests: an 8 kHz analytic tone
// after 3 s of noise alone (the oscillator must not wander off before the
// keying), in white noise and drifting, cut short so the tone stays in the
// channel's band.
#pragma once

#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/channel.h"
#include "kestivo/cwgen/generate.h"
#include "kestivo/cwgen/keyer.h"
#include "kestivo/cwgen/morse.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace kestivo::cwtest {

struct KeyedPass {
    std::vector<float> envelope; // key-down, 0 to 1, a value per sample
    std::vector<float> audio;
    double leadSeconds = 3;
};

// `lines`: the pass's fewest and most lines; `snrDb` in 2,500 Hz.
inline KeyedPass KeyPass(std::uint64_t seed, double toneHz, int minLines, int maxLines,
                         double snrDb, double driftHzPerS, double seconds) {
    KeyedPass pass;
    cwgen::KeyerOptions keyer;
    keyer.toneHz = toneHz;
    keyer.sampleRate = 8000;
    keyer.leadSeconds = pass.leadSeconds;
    std::mt19937_64 random(seed);
    pass.envelope = cwgen::KeyEnvelope(
        cwgen::KeyText(cwgen::RandomBeaconPass(seed, minLines, maxLines).text), keyer, random);
    cwgen::ChannelOptions channel;
    channel.snrDb = snrDb;
    channel.driftHzPerS = driftHzPerS;
    pass.audio =
        cwgen::Degrade(cwgen::AnalyticTone(pass.envelope, toneHz, 8000), keyer, channel, seed);
    pass.audio.resize(
        std::min<std::size_t>(pass.audio.size(), static_cast<std::size_t>(seconds * 8000)));
    return pass;
}

} // namespace kestivo::cwtest
