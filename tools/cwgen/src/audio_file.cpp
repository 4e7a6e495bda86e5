/*
 * Writes and reads sound files through libsndfile. An AudioWriter opens its file under PATH.part;
 * Write turns mono samples into interleaved frames in blocks; Finish closes the file and renames
 * it into place. Abandon, also run by the destructor, closes and deletes the part file, and file_
 * being null marks a writer that is finished or abandoned. WriteAudio is the one-call use, and
 * ReadAudio reads any libsndfile form, averaging its channels.
 */
#include "kestivo/cwgen/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kestivo::cwgen {

namespace {

// Case-sensitive, so a name ending in ".FLAC" is written as WAV.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

AudioWriter::AudioWriter(const std::string& path, int sampleRate, int channels)
    : path_(path), temporary_(path + ".part"), channels_(channels) {
    // Checked before sf_open, so a bad count leaves no part file behind.
    if (channels < 1 || channels > 8)
        throw std::runtime_error("channels must be 1 to 8");
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = (EndsWith(path, ".flac") ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(temporary_.c_str(), SFM_WRITE, &info);
    // With a null handle, sf_strerror gives the error of the failed open.
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // Clip at full scale rather than let the samples wrap around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Set only once the file is open and configured; a constructor that throws never runs the
    // destructor.
    file_ = file;
}

AudioWriter::~AudioWriter() {
    Abandon();
}

// Safe to call more than once: after the first call file_ is null and it returns at once.
void AudioWriter::Abandon() {
    if (!file_)
        return;
    sf_close(static_cast<SNDFILE*>(file_));
    file_ = nullptr;
    std::remove(temporary_.c_str());
}

// Can be called repeatedly to append. Each block holds up to 8192 frames, with each sample copied
// into every channel: 20000 stereo samples go out as 8192, 8192 and 3616 frames, the first buffer
// holding 16384 floats.
void AudioWriter::Write(std::span<const float> mono) {
    if (!file_)
        throw std::logic_error("AudioWriter used after Finish");
    auto* file = static_cast<SNDFILE*>(file_);
    const auto channels = static_cast<std::size_t>(channels_);
    std::vector<float> frames;
    constexpr std::size_t kBlock = 8192;
    for (std::size_t at = 0; at < mono.size(); at += kBlock) {
        const std::size_t count = std::min(kBlock, mono.size() - at);
        frames.resize(count * channels);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                frames[i * channels + c] = mono[at + i];
        if (sf_writef_float(file, frames.data(), static_cast<sf_count_t>(count)) !=
            static_cast<sf_count_t>(count)) {
            // The error text is taken while the handle is still open, before Abandon closes it.
            const std::string error = sf_strerror(file);
            Abandon();
            throw std::runtime_error("cannot write " + path_ + ": " + error);
        }
    }
}

void AudioWriter::Finish() {
    if (!file_)
        throw std::logic_error("AudioWriter used after Finish");
    // file_ is cleared whether or not the close worked, so the destructor does not close the file
    // a second time or delete a file already renamed into place.
    const bool closed = sf_close(static_cast<SNDFILE*>(file_)) == 0;
    file_ = nullptr;
    if (!closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        std::remove(temporary_.c_str());
        throw std::runtime_error("cannot write " + path_);
    }
}

void WriteAudio(const std::string& path, std::span<const float> mono, int sampleRate,
                int channels) {
    AudioWriter writer(path, sampleRate, channels);
    writer.Write(mono);
    writer.Finish();
}

// Reads blocks of 8192 frames until sf_readf_float returns 0 or less. Each frame becomes the mean
// of its channels: stereo 0.5 and -0.1 gives 0.2. sf_error then tells whether the loop ended at
// the end of the file or at an error.
Audio ReadAudio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    Audio audio;
    audio.sampleRate = info.samplerate;
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> frames(8192 * channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(file, frames.data(), 8192);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += frames[static_cast<std::size_t>(i) * channels + c];
            audio.samples.push_back(sum / static_cast<float>(channels));
        }
    }
    const int error = sf_error(file);
    sf_close(file);
    if (error != SF_ERR_NO_ERROR)
        throw std::runtime_error("cannot read " + path + ": " + sf_error_number(error));
    return audio;
}

} // namespace kestivo::cwgen
