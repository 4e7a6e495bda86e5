// kestivo-decode as a whole, callable in-process by tests and benchmarks.
#pragma once

#include "arguments.h"

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace kestivo::decode {

inline constexpr std::string_view kProgram = "kestivo-decode";

// Input is read and decoded in pieces of this size; nothing holds more.
inline constexpr std::size_t kReadChunk = 64 * 1024;

// Runs --follow (see follow.h); kept apart so that this library needs no Qt.
using FollowRunner = int (*)(const Options& options, std::ostream& out, std::ostream& err);

// Parses the arguments, reads FILE (or the descriptor `standardInput`) piece
// by piece and decodes as it reads, then writes the chosen form to `out`.
// Problems go to `err` as one line. Returns the exit status: 0 when the tables
// were written; 1 when the output could not be written; 2 for a usage error
// or input that could not be read, in which case nothing goes to `out`.
// --follow goes to `follow`; without one it is a usage error.
int Run(std::span<const std::string_view> arguments, int standardInput, std::ostream& out,
        std::ostream& err, FollowRunner follow = nullptr);

// Writes `text` to `out` and flushes; a failure is told on `err` as one
// line. False when the output could not be written.
bool WriteOutput(std::ostream& out, const std::string& text, std::ostream& err);

// The program: Run over the arguments after the program name, with anything
// unexpected (an exception) told as one line on `err` and status 1.
int Main(int argc, const char* const* argv, int standardInput, std::ostream& out, std::ostream& err,
         FollowRunner follow = nullptr);

} // namespace kestivo::decode
