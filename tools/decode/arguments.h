// The command line of kestivo-decode: its options, the usage text and how
// names appear in messages.
#pragma once

#include "kestivo/value_writers.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestivo::decode {

struct Options {
    // The form chosen by its option (--csv, --json: a row of kValueFormats);
    // nullptr for the readable report, which --follow prints as CSV, and for
    // the received text that --audio prints by default (--text).
    const ValueFormat* form = nullptr;
    bool standardInput = true;   // no FILE, or FILE "-"
    std::string file;            // the FILE to read when not standard input
    bool follow = false;         // --follow: print records as FILE grows
    bool audio = false;          // --audio: FILE is a recording to decode
    std::optional<double> start; // --start: the recording's start, seconds since 1970 UTC
    bool quiet = false;          // --quiet: no progress line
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

// Text as a message shows it: backslashes, control characters and line or
// paragraph separators escaped ("\\", "\n", "\x01", "\u2028"), so that the
// message stays on one line. Bytes that are not UTF-8 show as U+FFFD.
std::string EscapedForMessage(std::string_view text);

// A name or argument as messages show it: escaped, between single quotes.
std::string QuotedForMessage(std::string_view text);

} // namespace kestivo::decode
