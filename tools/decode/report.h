// The parts of kestivo-decode that tests check without starting a process:
// argument parsing, line-break handling, the three output forms and the run
// itself over given streams.
#pragma once

#include "kestivo/telemetry_state.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace kestivo::decode {

enum class OutputForm { Report, Csv, Json };

struct Options {
    OutputForm form = OutputForm::Report;
    std::string file; // empty or "-": standard input
    bool help = false;
    bool version = false;
};

struct ParsedArguments {
    Options options;
    std::string error; // one line without the program name; empty when the arguments are fine
};

// Parses the arguments after the program name.
ParsedArguments ParseArguments(std::span<const std::string_view> arguments);

// The usage text printed by --help.
std::string UsageText();

// The line printed by --version: "kestivo-decode VERSION".
std::string VersionLine();

// Turns every CR LF, lone LF and lone CR into CR LF, so that text saved on any
// system reaches the decoder the way the window's input box hands it over.
std::u16string JoinLinesWithCrLf(std::u16string_view text);

// The three output forms of a decoded state, UTF-8, each line ending in LF.
std::string FormatReport(const TelemetryState& state);
std::string FormatCsv(const TelemetryState& state);
std::string FormatJson(const TelemetryState& state);

// A JSON string literal (with its quotes) for UTF-8 text.
std::string JsonString(std::string_view utf8);

// The whole command: parses the arguments, reads the file (or `in` for
// standard input), decodes and writes the chosen form to `out`. Problems go to
// `err` as one line. Returns the exit status: 0, or 2 for a usage error or an
// unreadable file.
int Run(std::span<const std::string_view> arguments, std::istream& in, std::ostream& out,
        std::ostream& err);

} // namespace kestivo::decode
