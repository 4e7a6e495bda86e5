// kestivo-decode: decodes a received pass from a file or standard input and
// prints the tables as a report, CSV or JSON.
#include "command.h"
#ifdef KESTIVO_DECODE_FOLLOW
#include "follow.h"

#include "kestivo/end_signals.h"
#endif

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
#ifdef KESTIVO_DECODE_FOLLOW
    // A write past the file size limit is a failed write (status 1).
    kestivo::platform::IgnoreWriteSignals(false);
    // Following ends quietly when the reader of its output goes away: the
    // write fails with EPIPE instead of the program ending by SIGPIPE.
    constexpr kestivo::decode::FollowRunner follow = [](const kestivo::decode::Options& options,
                                                        std::ostream& out, std::ostream& err) {
        kestivo::platform::IgnoreWriteSignals(true);
        return kestivo::decode::RunFollow(options, out, err);
    };
#else
    constexpr kestivo::decode::FollowRunner follow = nullptr;
#endif
    std::ios::sync_with_stdio(false);
    return kestivo::decode::Main(argc, argv, STDIN_FILENO, std::cout, std::cerr, follow);
}
