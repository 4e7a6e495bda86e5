// kestivo-cw-bench: the CW accuracy table. Random beacon passes are keyed
// (by kestivo-cwgen's keyer and, for a share, by ebook2cw), degraded as each
// row of the condition table says, and decoded by Kestivo and its peers;
// every peer's text is broken into lines by the program's line maker and
// scored against the truth lines alike. Then the speed and memory of
// kestivo-decode --audio on an hour of audio.
#include "bench.h"
#include "options.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kestivo::cwbench;

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "kestivo-cw-bench: " << e.what() << " (see --help)\n";
        return 2;
    }
    fs::path work;
    try {
        if (options.work.empty()) {
            std::string pattern = (fs::temp_directory_path() / "kestivo-cw-bench-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a temporary folder");
            work = pattern;
        } else {
            work = fs::absolute(options.work);
            fs::create_directories(work);
        }
        const int status = RunBench(options, work);
        if (options.work.empty())
            fs::remove_all(work);
        return status;
    } catch (const std::exception& e) {
        std::cerr << "kestivo-cw-bench: " << e.what() << "\n";
        if (options.work.empty() && !work.empty()) {
            std::error_code ignored;
            fs::remove_all(work, ignored);
        }
        return 1;
    }
}
