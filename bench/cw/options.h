// The command line of kestivo-cw-bench.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "peers.h"

namespace kestivo::cwbench {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    int passes = 30;
    int minLines = 15, maxLines = 25;
    bool quick = false;
    std::set<Peer> peers{Peer::Kestivo, Peer::Multimon};
    int fldigiPasses = 1;
    int ebookShare = 3;
    std::uint64_t seed = 1;
    int jobs = 2;
    std::string decoder;
    std::optional<bool> speed;
    bool checkTargets = false;
    bool showMisses = false;
    std::string work;
    std::set<std::size_t> rows; // from 0; empty: all
};

// The options of the command line; prints the usage and exits for --help.
// Throws UsageError.
Options ParseOptions(int argc, char** argv);

} // namespace kestivo::cwbench
