#include "kestivo/cwgen/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kestivo::cwgen {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

void WriteAudio(const std::string& path, std::span<const float> mono, int sampleRate,
                int channels) {
    if (channels < 1 || channels > 8)
        throw std::runtime_error("channels must be 1 to 8");
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = (EndsWith(path, ".flac") ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    const std::string temporary = path + ".part";
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // Clip at full scale rather than let libsndfile wrap around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::vector<float> frames;
    constexpr std::size_t kBlock = 8192;
    bool ok = true;
    for (std::size_t at = 0; at < mono.size() && ok; at += kBlock) {
        const std::size_t count = std::min(kBlock, mono.size() - at);
        frames.resize(count * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                frames[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    mono[at + i];
        ok = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(count)) ==
             static_cast<sf_count_t>(count);
    }
    const std::string error = ok ? "" : sf_strerror(file);
    const bool closed = sf_close(file) == 0;
    if (!ok || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path + (error.empty() ? "" : ": " + error));
    }
}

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
