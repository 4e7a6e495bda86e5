// The whole generator in one call: a text keyed and sent through the
// channel, or a clean recording (of another keyer) sent through the channel.
#pragma once

#include "kestivo/cwgen/audio_file.h"
#include "kestivo/cwgen/channel.h"
#include "kestivo/cwgen/keyer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestivo::cwgen {

// The level the generated recordings peak at (-2 dB full scale).
inline constexpr double kOutputPeak = 0.8;

// Random streams of one seed that do not depend on each other.
std::uint64_t SeedStream(std::uint64_t seed, std::uint64_t stream);

// `text` keyed and degraded, scaled to peak at kOutputPeak.
std::vector<float> KeyAndDegrade(const std::string& text, const KeyerOptions& keyer,
                                 const ChannelOptions& channel, std::uint64_t seed);

// A clean recording of a CW tone at keyer.toneHz, its key-down level measured
// and set to 1, then degraded as a keyed text would be (the QRM keyed at
// keyer.wpm) and scaled to peak at kOutputPeak. keyer.sampleRate is taken
// from the recording. Throws std::runtime_error for a silent recording.
std::vector<float> DegradeRecording(const Audio& clean, KeyerOptions keyer,
                                    const ChannelOptions& channel, std::uint64_t seed);

// The tone's frequency at the end of `seconds` of drift, for checking that it
// stays inside the band.
double ToneAtEnd(const KeyerOptions& keyer, const ChannelOptions& channel, double seconds);

} // namespace kestivo::cwgen
