// kestivo-cwgen: keys a text or a random beacon pass into CW audio, or
// degrades a clean CW recording, for testing and measuring CW decoders.
#include "kestivo/cwgen/beacon_pass.h"
#include "kestivo/cwgen/generate.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace kestivo::cwgen;

// The help text for --help. The defaults in parentheses are those of Options, KeyerOptions and
// ChannelOptions below: 20 wpm, 700 Hz, 5 ms, 8000 Hz, 1 channel, 0.5 s lead, no jitter, 0.1 Hz
// fading, seed 1 and 15 to 25 lines.
constexpr const char* kUsage = R"(Usage: kestivo-cwgen [OPTIONS] [-o OUT.wav|OUT.flac]

What is keyed (one of):
  --text TEXT         the text; line breaks and spaces key a word space,
                      "<AR>" style prosigns run their letters together
  --text-file FILE    the text of FILE
  --random-pass       a random beacon pass of one satellite (by --seed)
  --input FILE        no keying: degrade the clean CW recording FILE (any
                      form libsndfile reads) whose tone is at --tone
Random pass:
  --lines MIN-MAX     its telemetry lines, call signs included (15-25)
  --pass-text FILE    write its text there, one group per line
  --truth FILE        write its call sign and tagged lines there
Keying:
  --wpm N             speed in words per minute, PARIS (20)
  --tone HZ           tone frequency (700)
  --rise MS           raised-cosine edge time (5)
  --rate HZ           sample rate, 8000 to 48000 (8000)
  --channels N        channels of the file, each the same signal (1)
  --lead SECONDS      silence (or noise) before the first element (0.5)
  --jitter SHARE      random error of each element and space length, as
                      the standard deviation over its length (0)
Channel:
  --snr DB            white Gaussian noise: key-down tone power over the
                      noise power in a 2500 Hz band (no noise)
  --drift HZ_PER_S    the tone moves linearly from --tone (0)
  --fade-depth DB     fading between +DB/2 and -DB/2 around the level (0)
  --fade-rate HZ      fading rate (0.1)
  --qrm-offset HZ     a second CW signal with its own random text, this far
                      from the tone
  --qrm-level DB      its key-down level over the wanted signal's (0)
  --seed N            random seed (1); the same options and seed give the
                      same file
  -o, --output FILE   the sound file: 16-bit WAV, or FLAC for a .flac name
  --help              this text

Exit status: 0 written, 1 a file could not be read or written, 2 usage.
)";

// A separate type, so that main can report bad options with exit status 2 and a pointer to --help,
// and every other failure with status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole text must parse as a number, and the range is inclusive. "20x" stops early and is
// refused, as is a leading '+' or space, which std::from_chars does not take. The message names
// the option and the range.
double Number(std::string_view option, const std::string& text, double low, double high) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        std::ostringstream message;
        message << option << " needs a number from " << low << " to " << high << ", not '" << text
                << "'";
        throw UsageError(message.str());
    }
    return value;
}

// Reads in binary mode, so line ends and other bytes reach the keyer unchanged; bad() after the
// read separates a read error from simply reaching the end.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return text;
}

// The text goes first to PATH.part and takes the name only by the rename. An existing file at
// `path` stays as it was until then, and on any failure the part file is removed.
void WriteText(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the check, so that an error while writing the buffered text shows in the
        // stream state.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

// An absent optional means the option was not given; Parse checks which combinations are allowed
// once all arguments are read.
struct Options {
    std::optional<std::string> text, textFile, input, output, passText, truth;
    bool randomPass = false;
    int minLines = 15, maxLines = 25;
    KeyerOptions keyer;
    ChannelOptions channel;
    int channels = 1;
    std::uint64_t seed = 1;
};

// Every option except --help and --random-pass takes the next argument as its value, and a
// repeated option keeps its last value. --help prints and exits at once, but an error in an
// argument before it is thrown first.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::cout << kUsage;
            std::exit(std::cout.flush() ? 0 : 1);
        }
        if (arg == "--random-pass") {
            o.randomPass = true;
            continue;
        }
        // A flag as the last argument, whether it is known and lacks its value or is unknown, gets
        // this one message.
        if (i + 1 >= argc)
            throw UsageError(std::string(arg) + " needs a value, or is unknown");
        const std::string value = argv[++i];
        if (arg == "--text")
            o.text = value;
        else if (arg == "--text-file")
            o.textFile = value;
        else if (arg == "--input")
            o.input = value;
        else if (arg == "-o" || arg == "--output")
            o.output = value;
        else if (arg == "--pass-text")
            o.passText = value;
        else if (arg == "--truth")
            o.truth = value;
        else if (arg == "--lines") {
            // The first '-' splits the range, so "15-25" gives 15 and 25. With "-5-10" the minimum
            // is empty and refused, and "20-15" fails because the maximum is bounded below by the
            // minimum.
            const auto dash = value.find('-');
            if (dash == std::string::npos)
                throw UsageError("--lines needs MIN-MAX");
            o.minLines = static_cast<int>(Number(arg, value.substr(0, dash), 1, 1000));
            o.maxLines = static_cast<int>(Number(arg, value.substr(dash + 1), o.minLines, 1000));
        } else if (arg == "--wpm")
            o.keyer.wpm = Number(arg, value, 5, 60);
        else if (arg == "--tone")
            o.keyer.toneHz = Number(arg, value, 100, 4000);
        else if (arg == "--rise")
            o.keyer.riseMs = Number(arg, value, 0, 50);
        else if (arg == "--rate")
            o.keyer.sampleRate = static_cast<int>(Number(arg, value, 8000, 48000));
        else if (arg == "--channels")
            o.channels = static_cast<int>(Number(arg, value, 1, 8));
        else if (arg == "--lead")
            o.keyer.leadSeconds = Number(arg, value, 0, 60);
        else if (arg == "--jitter")
            o.keyer.jitter = Number(arg, value, 0, 0.5);
        else if (arg == "--snr")
            o.channel.snrDb = Number(arg, value, -60, 100);
        else if (arg == "--drift")
            o.channel.driftHzPerS = Number(arg, value, -1000, 1000);
        else if (arg == "--fade-depth")
            o.channel.fadeDepthDb = Number(arg, value, 0, 60);
        else if (arg == "--fade-rate")
            o.channel.fadeRateHz = Number(arg, value, 0, 100);
        else if (arg == "--qrm-offset")
            o.channel.qrmOffsetHz = Number(arg, value, -4000, 4000);
        else if (arg == "--qrm-level")
            o.channel.qrmLevelDb = Number(arg, value, -60, 60);
        else if (arg == "--seed")
            o.seed = static_cast<std::uint64_t>(Number(arg, value, 0, 9e15));
        else
            throw UsageError("unknown option " + std::string(arg));
    }
    // Exactly one thing to key or degrade; --random-pass counts as a source like the three with
    // values.
    const int sources =
        (o.text ? 1 : 0) + (o.textFile ? 1 : 0) + (o.input ? 1 : 0) + (o.randomPass ? 1 : 0);
    if (sources != 1)
        throw UsageError("give one of --text, --text-file, --random-pass and --input");
    if ((o.passText || o.truth) && !o.randomPass)
        throw UsageError("--pass-text and --truth go with --random-pass");
    // A random pass may be written only as its text and truth files, with no audio.
    if (!o.output && !o.passText && !o.truth)
        throw UsageError("nothing to write: give -o FILE");
    return o;
}

int Run(const Options& o) {
    std::string text;
    if (o.text)
        text = *o.text;
    else if (o.textFile)
        text = ReadText(*o.textFile);
    else if (o.randomPass) {
        // The pass text and truth files are written before any audio, so they exist even if the
        // drift check below then fails.
        const BeaconPass pass = RandomBeaconPass(o.seed, o.minLines, o.maxLines);
        text = pass.text;
        std::string truth;
        for (const std::string& line : pass.truth)
            truth += line + "\n";
        if (o.passText)
            WriteText(*o.passText, pass.text);
        if (o.truth)
            WriteText(*o.truth, truth);
    }
    // No audio wanted: the pass files, if any, were the whole job.
    if (!o.output)
        return 0;

    std::vector<float> samples;
    KeyerOptions keyer = o.keyer;
    if (o.input) {
        const Audio clean = ReadAudio(*o.input);
        // A recording's own sample rate replaces --rate, since its samples are not resampled.
        keyer.sampleRate = clean.sampleRate;
        samples = DegradeRecording(clean, keyer, o.channel, o.seed);
    } else {
        samples = KeyAndDegrade(text, keyer, o.channel, o.seed);
    }
    // The tone must end at least 50 Hz above 0 and 100 Hz below half the sample rate: at 8000 Hz
    // that is 50 to 3900 Hz. A 700 Hz tone drifting 10 Hz/s over 60 s ends at 1300 Hz and passes.
    // This is checked after generating but before writing, and reported as a usage error.
    const double seconds = static_cast<double>(samples.size()) / keyer.sampleRate;
    const double end = ToneAtEnd(keyer, o.channel, seconds);
    if (end < 50 || end > keyer.sampleRate / 2.0 - 100) {
        std::ostringstream message;
        message << "the drift takes the tone to " << end << " Hz after " << seconds
                << " s, outside the band";
        throw UsageError(message.str());
    }
    WriteAudio(*o.output, samples, keyer.sampleRate, o.channels);
    return 0;
}

} // namespace

// Exit status 2 for UsageError and 1 for any other std::exception, as the help text states; a
// normal run returns 0 from Run.
int main(int argc, char** argv) {
    try {
        return Run(Parse(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "kestivo-cwgen: " << e.what() << " (see --help)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kestivo-cwgen: " << e.what() << "\n";
        return 1;
    }
}
