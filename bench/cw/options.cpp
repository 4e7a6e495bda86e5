/*
 * Turns the kestivo-cw-bench command line into Options. Flags without a value are matched first;
 * every other argument takes the next word as its value, with numbers checked by Integer against
 * an inclusive range. After the loop, --quick fills passes and lines only where they were not
 * given, whatever the order, and an empty decoder path is filled from the build tree. Bad input
 * throws UsageError; --help prints the usage and exits.
 */
#include "options.h"

#include "conditions.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace kestivo::cwbench {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = R"(Usage: kestivo-cw-bench [OPTIONS]

Prints the CW accuracy table (share of telemetry lines copied exactly, per
condition and SNR, Kestivo beside its peers), then the speed and memory of
kestivo-decode --audio on an hour of 8 kHz audio.

  --passes N          random passes per row (30)
  --quick             a smoke run: 2 short passes per row, no speed row
  --lines MIN-MAX     telemetry lines per pass (15-25; --quick 4-6)
  --peers LIST        of kestivo, multimon-ng, fldigi (kestivo,multimon-ng)
  --fldigi-passes N   passes per row that fldigi decodes, in real time (1)
  --ebook2cw-share K  every K-th pass is keyed by ebook2cw (3); 0: none
  --rows LIST         only these rows of the table, from 1 (e.g. 1,7-9)
  --seed N            random seed (1)
  --jobs N            passes decoded at once, 1 or 2 (2)
  --decoder PATH      kestivo-decode (default: the build tree's, beside this)
  --speed | --no-speed  the one-hour speed and memory row (on, --quick off)
  --check-targets     exit 3 when a Kestivo figure misses its target
  --show-misses       after the table, each line Kestivo missed with the
                      received line nearest to it and its class (a character
                      wrong, a line lost or joined to the next, the pass's
                      start or end, the whole pass), and each class's count
  --work DIR          keep the recordings in DIR (default: a temporary
                      folder, removed at the end)
  --help              this text

Exit status: 0 the table was printed, 1 the benchmark itself failed (a
recording could not be made), 2 usage, 3 a target missed (--check-targets).
)";

// from_chars must consume the whole text, so "12x", an empty string or leading spaces fail, as
// does any value outside [low, high].
long Integer(const std::string& option, const std::string& text, long low, long high) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

// The build tree puts this program in bench/cw and the decoder in tools/decode.
std::string DefaultDecoder() {
    std::error_code error;
    // Reading /proc/self/exe can fail; then, or when no decoder sits at the build-tree path, the
    // bare program name is returned.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path built = self.parent_path() / "../../tools/decode/kestivo-decode";
        if (fs::exists(built))
            return fs::weakly_canonical(built).string();
    }
    return "kestivo-decode";
}

} // namespace

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool passesGiven = false, linesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << kUsage;
            // The exit status is 1 if the usage text could not be written.
            std::exit(std::cout.flush() ? 0 : 1);
        }
        if (arg == "--quick") {
            o.quick = true;
            continue;
        }
        // The last of the two wins; when neither is given, speed stays an empty optional and the
        // choice is left to the code that reads Options.
        if (arg == "--speed" || arg == "--no-speed") {
            o.speed = arg == "--speed";
            continue;
        }
        if (arg == "--check-targets") {
            o.checkTargets = true;
            continue;
        }
        if (arg == "--show-misses") {
            o.showMisses = true;
            continue;
        }
        // Every argument not matched above needs a value, so an unknown flag followed by another
        // word consumes it and is then reported as an unknown option.
        if (i + 1 >= argc)
            throw UsageError(arg + " needs a value, or is unknown");
        const std::string value = argv[++i];
        if (arg == "--passes") {
            o.passes = static_cast<int>(Integer(arg, value, 1, 10000));
            passesGiven = true;
        } else if (arg == "--lines") {
            // Split at the first dash; the maximum is checked against the minimum just parsed, so
            // "25-15" and "-5" are refused.
            const auto dash = value.find('-');
            if (dash == std::string::npos)
                throw UsageError("--lines needs MIN-MAX");
            o.minLines = static_cast<int>(Integer(arg, value.substr(0, dash), 1, 200));
            o.maxLines = static_cast<int>(Integer(arg, value.substr(dash + 1), o.minLines, 200));
            linesGiven = true;
        } else if (arg == "--peers") {
            // Clearing first makes the last --peers replace earlier ones; repeated names collapse
            // in the set, and an empty value leaves no peers.
            o.peers.clear();
            std::istringstream list(value);
            for (std::string name; std::getline(list, name, ',');) {
                const auto peer = std::find_if(kAllPeers.begin(), kAllPeers.end(),
                                               [&](Peer p) { return name == PeerOption(p); });
                if (peer == kAllPeers.end())
                    throw UsageError("unknown peer '" + name + "' (kestivo, multimon-ng, fldigi)");
                o.peers.insert(*peer);
            }
        } else if (arg == "--rows") {
            std::istringstream list(value);
            // Rows are written from 1 and stored from 0, so "1,7-9" gives {0, 6, 7, 8}; repeated
            // --rows options add to the set.
            const long count = static_cast<long>(Conditions().size());
            for (std::string item; std::getline(list, item, ',');) {
                const auto dash = item.find('-');
                const long first = Integer(arg, item.substr(0, dash), 1, count);
                const long last = dash == std::string::npos
                                      ? first
                                      : Integer(arg, item.substr(dash + 1), first, count);
                for (long r = first; r <= last; ++r)
                    o.rows.insert(static_cast<std::size_t>(r - 1));
            }
        } else if (arg == "--fldigi-passes")
            o.fldigiPasses = static_cast<int>(Integer(arg, value, 0, 10000));
        else if (arg == "--ebook2cw-share")
            o.ebookShare = static_cast<int>(Integer(arg, value, 0, 10000));
        else if (arg == "--seed")
            o.seed = static_cast<std::uint64_t>(Integer(arg, value, 0, 1L << 52));
        else if (arg == "--jobs")
            o.jobs = static_cast<int>(Integer(arg, value, 1, 2));
        else if (arg == "--decoder")
            o.decoder = value;
        else if (arg == "--work")
            o.work = value;
        else
            throw UsageError("unknown option " + arg);
    }
    // Done after the loop so that "--passes 5 --quick" and "--quick --passes 5" both keep 5
    // passes.
    if (o.quick) {
        if (!passesGiven)
            o.passes = 2;
        if (!linesGiven) {
            o.minLines = 4;
            o.maxLines = 6;
        }
    }
    // An empty decoder, whether never given or given as an empty word, is replaced here.
    if (o.decoder.empty())
        o.decoder = DefaultDecoder();
    return o;
}
} // namespace kestivo::cwbench
