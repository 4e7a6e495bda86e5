/*
 * Decodes one audio recording with recording::DecodeRecording and prints what was heard in the
 * form the options chose. While it decodes, a callback gets the fraction done and the recording's
 * length and redraws a single progress line on standard error. That line is erased before any
 * message is written. A decode failure becomes one message and status 2, and a recording with no
 * CW text becomes a message and status 0. Otherwise the text goes through the audio_text
 * formatters and WriteOutput.
 */
#include "audio.h"

#include "audio_text.h"
#include "command.h"

#include "kestivo/recording/recording.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <unistd.h>

namespace kestivo::decode {

namespace {

// Recordings longer than this show their progress on a terminal.
constexpr double kProgressFromSeconds = 5;

} // namespace

int RunAudio(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string name = QuotedForMessage(options.file);
    // Any stream other than the real std::cerr never gets carriage returns or escape codes.
    const bool terminal = !options.quiet && &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    bool progress = false;
    int shown = -1;
    const recording::Decoded decoded =
        recording::DecodeRecording(options.file, options.start, [&](double done, double seconds) {
            // Worked out again on each call: it turns true only once the recording is known to be
            // longer than kProgressFromSeconds, and only on a terminal.
            progress = terminal && seconds > kProgressFromSeconds;
            const int percent = static_cast<int>(100 * done);
            if (progress && percent != shown) {
                err << '\r' << kProgram << ": decoding " << name << ' ' << std::min(percent, 100)
                    << " %" << std::flush;
            }
            // shown keeps the highest whole percent seen, so the line is redrawn only when the
            // percent changes. For example, done 0.421 and then 0.428 both give 42, and only the
            // first of them prints.
            shown = std::max(shown, percent);
            return true;
        });
    // A carriage return followed by the ANSI erase-to-end-of-line sequence clears the progress
    // line, so the next message starts on an empty line.
    if (progress)
        err << "\r\x1b[K" << std::flush;
    if (decoded.failure != recording::Failure::None) {
        // The detail of an Open failure is passed on as it is; the detail of any other failure is
        // escaped first.
        const std::string detail = decoded.failure == recording::Failure::Open
                                       ? decoded.detail
                                       : EscapedForMessage(decoded.detail);
        err << kProgram << ": " << recording::FailureMessage(decoded, name, detail) << '\n';
        return 2;
    }
    if (decoded.text.empty()) {
        err << kProgram << ": no CW signal heard in " << name << '\n';
        return 0;
    }
    // --text (the default) prints the received lines; --csv and --json their records.
    std::string output;
    if (options.form == &kCsvValues)
        output = ReceivedCsv(decoded.text, decoded.start);
    else if (options.form == &kJsonValues)
        output = ReceivedJson(decoded.text, decoded.start);
    else
        output = ReceivedLines(decoded.text);
    return WriteOutput(out, output, err) ? 0 : 1;
}

} // namespace kestivo::decode
