/*
 * Decodes a recording into timed CW text and turns that text into timed lines. DecodeRecording
 * opens the file itself to reject folders, hands the descriptor to libsndfile, checks rate,
 * channels and length, then feeds the decoder kReadFrames frames at a time, collecting text and
 * reporting progress after each piece, and flushes the decoder at the end. A read failure or a
 * cancellation returns the Decoded with its text emptied. LinesWithTimes runs the characters
 * through a LineMaker and gives each line the time of its last non-space character.
 */
#include "kestivo/recording/recording.h"

#include "kestivo/line_maker.h"
#include "kestivo/recording/recording_time.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestivo::recording {
namespace {

constexpr sf_count_t kReadFrames = 4096;

// Closes the libsndfile handle on every return from DecodeRecording.
struct SoundFile {
    SNDFILE* file = nullptr;
    ~SoundFile() {
        if (file != nullptr)
            sf_close(file);
    }
};

Decoded Failed(Failure failure, std::string detail = {}) {
    Decoded d;
    d.failure = failure;
    d.detail = std::move(detail);
    return d;
}

} // namespace

Decoded DecodeRecording(const std::string& path, std::optional<double> start,
                        const Progress& progress) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failed(Failure::Open, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A failed fstat leaves st zeroed, which is no folder, so errno gives the reason; a folder
        // reports EISDIR.
        Decoded d = Failed(Failure::Open, std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno));
        ::close(fd);
        return d;
    }
    SF_INFO info{};
    SoundFile sound;
    // libsndfile closes the descriptor with the file (or on failure).
    sound.file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (sound.file == nullptr)
        return Failed(Failure::NotAudio, sf_strerror(nullptr));
    Decoded out;
    out.sampleRate = info.samplerate;
    if (info.samplerate < cw::Decoder::kMinRate || info.samplerate > cw::Decoder::kMaxRate ||
        info.channels < 1) {
        out.failure = Failure::SampleRate;
        return out;
    }
    if (info.frames <= 0) {
        out.failure = Failure::Empty;
        return out;
    }
    // Frames over rate: 480000 frames at 48000 Hz are 10 s.
    out.duration = static_cast<double>(info.frames) / info.samplerate;
    // Without a given start, the modification time with its nanoseconds goes to RecordingStart: a
    // file last written at 1000.5 s holding 10 s of audio starts at 990.5 s unless its name holds
    // a time.
    out.start = start ? *start
                      : RecordingStart(path,
                                       static_cast<double>(st.st_mtim.tv_sec) +
                                           static_cast<double>(st.st_mtim.tv_nsec) / 1e9,
                                       out.duration);

    // The text is wanted once the whole recording is decoded: no low-latency
    // previews, which cost weak signals accuracy and the decoding time.
    cw::Decoder decoder(info.samplerate, info.channels, cw::Mode::Recording);
    // Room for kReadFrames frames of interleaved samples, one per channel.
    std::vector<float> samples(static_cast<std::size_t>(kReadFrames) *
                               static_cast<std::size_t>(info.channels));
    sf_count_t done = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(sound.file, samples.data(), kReadFrames);
        // sf_readf_float gives 0 both at the end and on an error; sf_error after the loop tells
        // them apart.
        if (got <= 0)
            break;
        decoder.Feed(samples.data(), static_cast<std::size_t>(got));
        for (const cw::ReceivedChar& c : decoder.TakeText())
            out.text.push_back(c);
        done += got;
        // Progress gets the share read, capped at 1, after each piece; a false answer drops the
        // text gathered so far.
        if (progress &&
            !progress(std::min(1.0, static_cast<double>(done) / static_cast<double>(info.frames)),
                      out.duration)) {
            out.cancelled = true;
            out.text.clear();
            return out;
        }
    }
    if (sf_error(sound.file) != SF_ERR_NO_ERROR) {
        out.failure = Failure::Read;
        out.detail = sf_strerror(sound.file);
        out.text.clear();
        return out;
    }
    // Text that Finish brings out is gathered by the TakeText after it.
    decoder.Finish();
    for (const cw::ReceivedChar& c : decoder.TakeText())
        out.text.push_back(c);
    return out;
}

std::string FailureMessage(const Decoded& decoded, std::string_view name, std::string_view detail) {
    const std::string n(name);
    const std::string d(detail);
    switch (decoded.failure) {
    case Failure::None:
        return {};
    case Failure::Open:
    case Failure::Read:
        return "cannot read " + n + ": " + d;
    case Failure::NotAudio:
        return "cannot read " + n + " as audio: " + d;
    case Failure::SampleRate:
        return n + " has a sample rate of " + std::to_string(decoded.sampleRate) +
               " Hz; 8000 to 48000 Hz can be decoded";
    case Failure::Empty:
        return n + " holds no audio";
    }
    return {};
}

TimedLines LinesWithTimes(const std::vector<cw::ReceivedChar>& text) {
    TimedLines out;
    LineMaker lines;
    std::deque<double> waiting; // times of the characters the line maker holds
    double lastChar = 0;        // of the line being made
    bool lineOpen = false;
    std::u16string piece;
    // Each character the line maker gives out, other than a break, takes the oldest waiting input
    // time; a space takes its time without becoming the line's time, and a break records the time
    // of the line's last other character. Example: A at 1.0 and a space at 2.0, then a break, give
    // a line time of 1.0.
    auto take = [&](const std::u16string& made) {
        for (const char16_t c : made) {
            if (c == LineMaker::kBreak) {
                out.lineTimes.push_back(lastChar);
                lineOpen = false;
            } else {
                if (!waiting.empty()) {
                    if (c != u' ')
                        lastChar = waiting.front();
                    waiting.pop_front();
                }
                lineOpen = true;
            }
            out.text += c;
        }
    };
    for (const cw::ReceivedChar& c : text) {
        waiting.push_back(c.time);
        // The line maker is fed one UTF-16 unit, so characters beyond U+FFFF become U+FFFD.
        const char16_t unit = c.ch < 0x10000 ? static_cast<char16_t>(c.ch) : u'\uFFFD';
        piece.clear();
        lines.Feed(std::u16string_view(&unit, 1), piece);
        take(piece);
    }
    piece.clear();
    lines.Finish(piece);
    take(piece);
    // A last line without a closing break still gets its time.
    if (lineOpen)
        out.lineTimes.push_back(lastChar);
    return out;
}

bool IsRecordingName(std::string_view path) {
    static constexpr std::array<std::string_view, 6> kExtensions{".wav", ".flac", ".ogg",
                                                                 ".oga", ".opus", ".mp3"};
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot at 0 rejects a name that is only an extension, such as .wav; only the part after the
    // last dot counts, so song.wav.gz does not match.
    if (dot == std::string_view::npos || dot == 0)
        return false;
    std::string extension(name.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

} // namespace kestivo::recording
