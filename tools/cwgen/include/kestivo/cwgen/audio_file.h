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

// A sound file written in pieces (an hour of audio need not fit in memory):
// first under a temporary name beside `path`, which takes the name only in
// Finish(), once the whole file was written and closed. Without Finish() the
// temporary file is removed. Every failure throws std::runtime_error.
class AudioWriter {
public:
    AudioWriter(const std::string& path, int sampleRate, int channels = 1);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // Appends `mono` (full scale 1, clipped beyond) to every channel.
    void Write(std::span<const float> mono);
    void Finish();

private:
    void Abandon();

    std::string path_, temporary_;
    int channels_;
    void* file_ = nullptr; // SNDFILE*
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
