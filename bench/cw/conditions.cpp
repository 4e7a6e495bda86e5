#include "conditions.h"

namespace kestivo::cwbench {

namespace {
// The drifting tone starts low: 10 Hz/s over a pass of up to about four
// minutes takes it some 2,400 Hz up, still below 4,000 Hz.
constexpr Condition kConditions[] = {
    {"20 WPM, white noise", 20, 700, -6, 0.99},
    {"20 WPM, white noise", 20, 700, -9, 0.95},
    {"20 WPM, white noise", 20, 700, -12, 0.80},
    {"20 WPM, white noise", 20, 700, -15, 0.40},
    {"12 WPM, white noise", 12, 700, -12, 0.90},
    {"25 WPM, white noise", 25, 700, -9, 0.90},
    {"drift 10 Hz/s, 20 WPM", 20, 400, -9, 0.90, 10},
    {"fading 10 dB at 0.1 Hz, 20 WPM", 20, 700, -6, 0.90, 0, 10, 0.1},
    {"QRM 150 Hz away +6 dB, 20 WPM", 20, 700, -6, 0.90, 0, 0, 0, 150, 6},
};
} // namespace

std::span<const Condition> Conditions() {
    return kConditions;
}

cwgen::KeyerOptions KeyerFor(const Condition& c) {
    cwgen::KeyerOptions keyer;
    keyer.wpm = c.wpm;
    keyer.toneHz = c.toneHz;
    keyer.sampleRate = 8000;
    // A recording starts before the beacon: three seconds of noise alone
    // let a decoder settle (fldigi loses the first word without them).
    keyer.leadSeconds = 3;
    return keyer;
}

cwgen::ChannelOptions ChannelFor(const Condition& c) {
    cwgen::ChannelOptions channel;
    channel.snrDb = c.snrDb;
    channel.driftHzPerS = c.driftHzPerS;
    channel.fadeDepthDb = c.fadeDepthDb;
    channel.fadeRateHz = c.fadeRateHz;
    if (c.qrmOffsetHz != 0) {
        channel.qrmOffsetHz = c.qrmOffsetHz;
        channel.qrmLevelDb = c.qrmLevelDb;
    }
    return channel;
}

} // namespace kestivo::cwbench
