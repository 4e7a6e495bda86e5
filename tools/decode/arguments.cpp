/*
 * Reads the decode tool's arguments into Options and builds its usage and version text.
 * ParseArguments scans the arguments once, then checks the combinations of options. It returns at
 * the first problem with a one-line message in error. --help and --version return at once, so
 * arguments after them are not checked. Names shown in messages pass through EscapedForMessage, so
 * that a name holding control characters or line separators cannot break the message onto several
 * lines.
 */
#include "arguments.h"

#include "audio_text.h"

#include "kestivo/utf.h"
#include "kestivo/version.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kestivo::decode {

namespace {

// The escape for one character, or nothing when it stands as it is.
std::u16string_view NamedEscape(char16_t c) {
    switch (c) {
    case u'\\':
        return u"\\\\";
    case u'\n':
        return u"\\n";
    case u'\r':
        return u"\\r";
    case u'\t':
        return u"\\t";
    default:
        return {};
    }
}

// C0 controls, DEL and the C1 range, plus U+2028 and U+2029, which end a line in the tool's input
// rules.
bool NeedsEscape(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'\u2028' || c == u'\u2029';
}

} // namespace

std::string EscapedForMessage(std::string_view text) {
    std::u16string out;
    // Working in UTF-16 lets each character of the basic plane be tested as one unit; surrogate
    // halves are above the tested ranges and pass through unchanged.
    for (const char16_t c : Utf8ToUtf16(text)) {
        if (const std::u16string_view named = NamedEscape(c); !named.empty()) {
            out += named;
        } else if (NeedsEscape(c)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, c <= 0xFF ? "\\x%02x" : "\\u%04x",
                          static_cast<unsigned>(c));
            for (const char* e = escape; *e != '\0'; ++e)
                out += static_cast<char16_t>(*e);
        } else {
            out += c;
        }
    }
    return Utf16ToUtf8(out);
}

std::string QuotedForMessage(std::string_view text) {
    return '\'' + EscapedForMessage(text) + '\'';
}

// result.options holds whatever was set before an error, so a caller should check error first.
ParsedArguments ParseArguments(std::span<const std::string_view> arguments) {
    ParsedArguments result;
    std::vector<const ValueFormat*> forms; // those chosen, each once
    bool text = false;
    bool startGiven = false;
    bool expectStart = false;
    bool haveFile = false;
    bool optionsEnded = false;
    for (const std::string_view argument : arguments) {
        // The word after --start is always taken as its value, even if it begins with '-'.
        if (expectStart) {
            expectStart = false;
            result.options.start = ParseUtc(argument);
            if (!result.options.start) {
                result.error = "--start " + QuotedForMessage(argument) +
                               " is not a UTC time (YYYY-MM-DDTHH:MM:SS[.sss][Z])";
                return result;
            }
            continue;
        }
        // A lone "-" is not an option but the FILE meaning standard input; after "--", every
        // argument is a FILE, even one starting with '-'.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                result.options.help = true;
                return result;
            } else if (argument == "--version") {
                result.options.version = true;
                return result;
            } else if (argument == "--follow") {
                result.options.follow = true;
            } else if (const ValueFormat* form = ValueFormatByOption(argument)) {
                // Repeating the same form, as in "--csv --csv", counts once and is not a conflict.
                if (std::find(forms.begin(), forms.end(), form) == forms.end())
                    forms.push_back(form);
            } else if (argument == "--audio") {
                result.options.audio = true;
            } else if (argument == "--text") {
                text = true;
            } else if (argument == "--quiet") {
                result.options.quiet = true;
            } else if (argument == "--start") {
                expectStart = true;
                startGiven = true;
            } else {
                result.error = "unknown option " + QuotedForMessage(argument);
                return result;
            }
            continue;
        }
        if (haveFile) {
            result.error = "more than one FILE given: " + QuotedForMessage(result.options.file) +
                           " and " + QuotedForMessage(argument);
            return result;
        }
        if (argument.empty()) {
            // An empty name is a slip (an unset variable in a script), not a
            // request for standard input, which "-" or no FILE asks for.
            result.error = "FILE is an empty name";
            return result;
        }
        haveFile = true;
        result.options.file = argument;
        result.options.standardInput = argument == "-";
    }
    // --start was the last argument, with no value after it.
    if (expectStart) {
        result.error = "--start needs a UTC time";
        return result;
    }
    // For example, "--json --text" is reported as "--text and --json cannot be used together".
    if (forms.size() + (text ? 1 : 0) > 1) {
        // Named in the table's order, whatever the order given; --text first.
        std::vector<std::string> options;
        if (text)
            options.emplace_back("--text");
        for (const ValueFormat* format : kValueFormats)
            if (std::find(forms.begin(), forms.end(), format) != forms.end())
                options.emplace_back(format->option);
        result.error = options[0] + " and " + options[1] + " cannot be used together";
        return result;
    }
    // When more than one of these is given without --audio, --text is named first, then --start,
    // then --quiet.
    if (!result.options.audio && (text || startGiven || result.options.quiet)) {
        result.error = std::string(text         ? "--text"
                                   : startGiven ? "--start"
                                                : "--quiet") +
                       " needs --audio";
        return result;
    }
    if (result.options.audio && result.options.follow) {
        result.error = "--audio and --follow cannot be used together";
        return result;
    }
    if (result.options.audio && result.options.standardInput) {
        result.error = "--audio needs a FILE (not standard input)";
        return result;
    }
    if (result.options.follow && result.options.standardInput) {
        result.error = "--follow needs a FILE (not standard input)";
        return result;
    }
    // By this point there is at most one form.
    result.options.form = forms.empty() ? nullptr : forms.front();
    return result;
}

std::string UsageText() {
    // The value forms' options and their lines come from their table.
    std::string forms;
    std::string formLines;
    for (const ValueFormat* format : kValueFormats) {
        forms += (forms.empty() ? "" : " | ") + std::string(format->option);
        std::string line = "  " + std::string(format->option);
        // Pads the option column to 15 characters, leaving at least one space. For example, "
        // --csv" is 7 characters long and gains 8 spaces.
        line.resize(std::max<std::size_t>(line.size() + 1, 15), ' ');
        formLines += line + std::string(format->description) + '\n';
    }
    return "Usage: kestivo-decode [" + forms + "] [FILE]\n" + "       kestivo-decode --follow [" +
           forms + "] FILE\n" +
           "       kestivo-decode --audio [--text | " + forms + "] [--start UTC] [--quiet] FILE\n" +
           "Decodes the CW telemetry text of a VEVID-E pass the way the Kestivo window\n"
           "does and prints the decoded tables.\n"
           "\n"
           "FILE is UTF-8 text of any size, one telemetry group or call sign per line;\n"
           "CR LF, LF, CR, U+2028 and U+2029 each end a line, and a byte order mark at\n"
           "the start is dropped. Without FILE, or with FILE '-', standard input is read.\n"
           "\n"
           "  (no option)  a readable report: satellite, line counts and, per table,\n"
           "               the kept records with the captions and units of the window\n" +
           formLines +
           "  --follow     follow FILE as a CW decoder appends to it and print each\n"
           "               record as soon as its line is done, with the time it arrived: CSV rows\n"
           "               received_utc,tag,record,field0..field3 (the default), or\n"
           "               with --json one object a line with received_utc, tag,\n"
           "               record and fields. The text is broken into lines before\n"
           "               every group first. FILE may not exist yet; a truncated or\n"
           "               replaced FILE starts a new pass. Runs until SIGINT or\n"
           "               SIGTERM (status 0) or until standard output closes\n"
           "               (status 0, nothing said).\n"
           "  --audio      FILE is a recording (WAV, FLAC, Ogg Vorbis, Opus, MP3; 8 to\n"
           "               48 kHz, any channels): its CW is decoded, the beacon's\n"
           "               words preferred where the signal is in doubt. Prints the\n"
           "               received text, one group a line (--text, the default), or\n"
           "               the records as --csv and --json print them, each with its\n"
           "               received_utc: the start of the recording plus the audio\n"
           "               time of its line. No CW heard: nothing printed, status 0.\n"
           "  --start UTC  the recording's start, YYYY-MM-DDTHH:MM:SS[.sss][Z]; else\n"
           "               a YYYY-MM-DDTHH-MM-SS in the file name (as SatNOGS names\n"
           "               recordings), else the file's modification time less its\n"
           "               length\n"
           "  --quiet      no progress line on a terminal\n"
           "  -h, --help   show this text\n"
           "  --version    show the version\n"
           "\n"
           "CSV and JSON numbers read back to exactly the decoded values.\n"
           "\n"
           "Exit status:\n"
           "  0  the tables were written\n"
           "  1  the output could not be written, or an unexpected failure\n"
           "  2  a usage error, or the input could not be read (with --audio: not\n"
           "     as audio, an unsupported sample rate, or no audio in it)\n";
}

// kVersion is appended as it is, followed by a newline.
std::string VersionLine() {
    return std::string("kestivo-decode ") + kVersion + '\n';
}

} // namespace kestivo::decode
