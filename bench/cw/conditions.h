// The rows of the CW accuracy table: what is sent, at which SNR, and the
// share of telemetry lines a decoder should copy exactly. The runner, the
// printed table and the README read this one table.
#pragma once

#include "kestivo/cwgen/channel.h"
#include "kestivo/cwgen/keyer.h"

#include <span>
#include <string>

namespace kestivo::cwbench {

struct Condition {
    const char* name;
    double wpm;
    double toneHz;      // the tone at the start (the drift moves it from there)
    double snrDb;       // in a 2,500 Hz band
    double targetShare; // 0.99 for ">= 99 %"
    double driftHzPerS = 0;
    double fadeDepthDb = 0;
    double fadeRateHz = 0;
    double qrmOffsetHz = 0; // 0: none
    double qrmLevelDb = 0;
};

std::span<const Condition> Conditions();

// The keyer and channel settings of a row (sample rate 8,000 Hz, three
// seconds of noise before the first element).
cwgen::KeyerOptions KeyerFor(const Condition& c);
cwgen::ChannelOptions ChannelFor(const Condition& c);

} // namespace kestivo::cwbench
