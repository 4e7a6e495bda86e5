// Sound files through libsndfile: 16-bit WAV, or FLAC for a ".flac" name.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kestivo::cwgen {

struct Audio {
    std::vector<float> samples; // mono, full scale 1
    int sampleRate = 0;
};

// Writes `mono` (full scale 1, clipped beyond) into every channel of a new
// file at `path`: first under a temporary name beside it, which takes the
// name only once the whole file was written and closed. Throws
// std::runtime_error saying what failed; no part-written file is left.
void WriteAudio(const std::string& path, std::span<const float> mono, int sampleRate,
                int channels = 1);

// Reads a sound file of any form libsndfile knows, the channels mixed down.
// Throws std::runtime_error when it cannot.
Audio ReadAudio(const std::string& path);

} // namespace kestivo::cwgen
