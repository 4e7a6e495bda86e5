// The CW accuracy table's runner: makes the recordings, runs the peers on
// them, scores their copies and prints the table and the speed row.
#pragma once

#include "options.h"

#include <filesystem>

namespace kestivo::cwbench {

// Runs the benchmark in the folder `work`; returns the exit status (0, or 3
// for a missed target under --check-targets). Throws std::runtime_error when
// the benchmark itself fails.
int RunBench(const Options& options, const std::filesystem::path& work);

} // namespace kestivo::cwbench
