// Runs other programs for the CW benchmark: one command or a pipeline, its
// output collected, its time measured.
#pragma once

#include <string>
#include <vector>

namespace kestivo::cwbench {

struct RunResult {
    std::string startError;    // a command that could not be started, else empty
    std::vector<int> statuses; // exit status of each command; 128 + signal when killed
    std::string out;           // standard output of the last command
    std::string err;           // standard error of all of them
    double seconds = 0;        // wall-clock time, start to the last exit
    bool timedOut = false;

    bool Ok() const;
    // Why it failed, on one line: "cannot start ...", "timed out", or
    // "exit N: <first line of standard error>".
    std::string Failure() const;
};

struct RunOptions {
    double timeoutSeconds = 600;
    std::vector<std::string> environment; // "NAME=value" added to this program's
    std::string workDir;                  // empty: this program's
};

// Runs `commands` as a pipeline (each one's standard output into the next
// one's standard input; the first reads /dev/null). Looks the programs up
// on the PATH.
RunResult RunPipeline(const std::vector<std::vector<std::string>>& commands,
                      const RunOptions& options = {});

// The path of a program on the PATH, or empty.
std::string FindProgram(const std::string& name);

} // namespace kestivo::cwbench
