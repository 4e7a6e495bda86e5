#include "audio.h"

#include "audio_text.h"
#include "command.h"

#include "kestivo/cw/decoder.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestivo::decode {

namespace {

// Recordings longer than this show their progress on a terminal.
constexpr double kProgressFromSeconds = 5;
constexpr sf_count_t kReadFrames = 4096;

struct SoundFile {
    SNDFILE* file = nullptr;
    ~SoundFile() {
        if (file != nullptr)
            sf_close(file);
    }
};

} // namespace

int RunAudio(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string name = QuotedForMessage(options.file);
    const int fd = ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err << kProgram << ": cannot read " << name << ": " << std::strerror(errno) << '\n';
        return 2;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        err << kProgram << ": cannot read " << name << ": "
            << std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno) << '\n';
        ::close(fd);
        return 2;
    }
    SF_INFO info{};
    SoundFile sound;
    sound.file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (sound.file == nullptr) {
        err << kProgram << ": cannot read " << name
            << " as audio: " << EscapedForMessage(sf_strerror(nullptr)) << '\n';
        return 2;
    }
    if (info.samplerate < cw::Decoder::kMinRate || info.samplerate > cw::Decoder::kMaxRate ||
        info.channels < 1) {
        err << kProgram << ": " << name << " has a sample rate of " << info.samplerate
            << " Hz; 8000 to 48000 Hz can be decoded\n";
        return 2;
    }
    if (info.frames <= 0) {
        err << kProgram << ": " << name << " holds no audio\n";
        return 2;
    }
    const double duration = static_cast<double>(info.frames) / info.samplerate;
    double start = 0;
    if (options.start) {
        start = *options.start;
    } else if (const std::optional<double> fromName = StartFromFileName(options.file)) {
        start = *fromName;
    } else {
        start = static_cast<double>(st.st_mtim.tv_sec) +
                static_cast<double>(st.st_mtim.tv_nsec) / 1e9 - duration;
    }

    const bool progress = !options.quiet && &err == &std::cerr && ::isatty(STDERR_FILENO) == 1 &&
                          duration > kProgressFromSeconds;
    cw::Decoder decoder(info.samplerate, info.channels);
    std::vector<float> samples(static_cast<std::size_t>(kReadFrames) *
                               static_cast<std::size_t>(info.channels));
    std::vector<cw::ReceivedChar> text;
    sf_count_t done = 0;
    int shown = -1;
    for (;;) {
        const sf_count_t got = sf_readf_float(sound.file, samples.data(), kReadFrames);
        if (got <= 0)
            break;
        decoder.Feed(samples.data(), static_cast<std::size_t>(got));
        for (const cw::ReceivedChar& c : decoder.TakeText())
            text.push_back(c);
        done += got;
        const int percent = static_cast<int>(100 * done / info.frames);
        if (progress && percent != shown) {
            shown = percent;
            err << '\r' << kProgram << ": decoding " << name << ' ' << std::min(percent, 100)
                << " %" << std::flush;
        }
    }
    if (progress)
        err << "\r\x1b[K" << std::flush;
    if (sf_error(sound.file) != SF_ERR_NO_ERROR) {
        err << kProgram << ": cannot read " << name << ": "
            << EscapedForMessage(sf_strerror(sound.file)) << '\n';
        return 2;
    }
    decoder.Finish();
    for (const cw::ReceivedChar& c : decoder.TakeText())
        text.push_back(c);
    if (text.empty()) {
        err << kProgram << ": no CW signal heard in " << name << '\n';
        return 0;
    }
    // --text (the default) prints the received lines; --csv and --json their records.
    std::string output;
    if (options.form == &kCsvValues)
        output = ReceivedCsv(text, start);
    else if (options.form == &kJsonValues)
        output = ReceivedJson(text, start);
    else
        output = ReceivedLines(text);
    return WriteOutput(out, output, err) ? 0 : 1;
}

} // namespace kestivo::decode
