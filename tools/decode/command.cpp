/*
 * Runs the command as a whole. Main turns argv into string views and catches every exception,
 * turning it into one line and status 1. Run parses the options and hands off to help, version,
 * the follow runner or the audio path. Otherwise it takes the plain path: it opens FILE or uses
 * the given descriptor, streams it through a SourceTextDecoder with DecodeAll, finishes the
 * decoder and writes the chosen form. Everything written to `out` goes through WriteOutput, which
 * turns a stream failure into a message and status 1.
 */
#include "command.h"

#include "arguments.h"
#include "audio.h"
#include "report.h"

#include "kestivo/stream_decoder.h"
#include "kestivo/value_writers.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestivo::decode {

namespace {

// Reads the descriptor to its end into the decoder. False, with the reason,
// when a read fails.
bool DecodeAll(int fd, SourceTextDecoder& decoder, std::string& problem) {
    // The buffer is allocated once, and each piece is handed to the decoder as soon as it is read,
    // so memory does not grow with the input.
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            decoder.FeedUtf8({buffer.data(), static_cast<std::size_t>(got)});
            continue;
        }
        // A read that returns 0 is the end of the input.
        if (got == 0)
            return true;
        // A signal interrupted the read before any data came; the read is simply tried again.
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by whoever started us: wait.
            pollfd ready{fd, POLLIN, 0};
            // A timeout of -1 waits until data can be read. An interrupted poll also retries,
            // while any other poll error falls through and reports errno.
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        problem = std::strerror(errno);
        return false;
    }
}

std::string Formatted(const TelemetryState& state, const ValueFormat* form) {
    // A null form selects the readable report.
    return form != nullptr ? form->write(state) : FormatReport(state);
}

} // namespace

bool WriteOutput(std::ostream& out, const std::string& text, std::ostream& err) {
    // errno is cleared first, so the message adds a reason only when the failed write itself set
    // one.
    errno = 0;
    out << text;
    out.flush();
    // The stream state is checked after the flush, so a failure that shows up only when buffered
    // text is flushed is caught too.
    if (out)
        return true;
    err << kProgram << ": cannot write the output";
    if (errno != 0)
        err << ": " << std::strerror(errno);
    err << '\n';
    return false;
}

int Run(std::span<const std::string_view> arguments, int standardInput, std::ostream& out,
        std::ostream& err, FollowRunner follow) {
    const ParsedArguments parsed = ParseArguments(arguments);
    if (!parsed.error.empty()) {
        err << kProgram << ": " << parsed.error << " (see --help)\n";
        return 2;
    }
    const Options& options = parsed.options;
    // Help and version are answered before anything is read, whatever other options are given.
    if (options.help)
        return WriteOutput(out, UsageText(), err) ? 0 : 1;
    if (options.version)
        return WriteOutput(out, VersionLine(), err) ? 0 : 1;
    // Follow is checked before audio, so it wins when both are set.
    if (options.follow) {
        if (follow == nullptr) {
            err << kProgram << ": --follow is not available here\n";
            return 2;
        }
        return follow(options, out, err);
    }
    if (options.audio)
        return RunAudio(options, out, err);

    int fd = standardInput;
    const std::string source =
        options.standardInput ? std::string("standard input") : QuotedForMessage(options.file);
    if (!options.standardInput) {
        // O_CLOEXEC keeps the descriptor from passing into any program started later.
        fd = ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err << kProgram << ": cannot read " << source << ": " << std::strerror(errno) << '\n';
            return 2;
        }
    }
    TelemetryState state;
    SourceTextDecoder decoder(state);
    std::string problem;
    const bool read = DecodeAll(fd, decoder, problem);
    // Only a descriptor opened here is closed; the caller's standard input descriptor is left
    // open.
    if (!options.standardInput)
        ::close(fd);
    if (!read) {
        err << kProgram << ": cannot read " << source << ": " << problem << '\n';
        return 2;
    }
    // The decoder is finished only after a complete read; on a read error nothing at all goes to
    // `out`.
    decoder.Finish();
    return WriteOutput(out, Formatted(state, options.form), err) ? 0 : 1;
}

namespace {

int Unexpected(std::ostream& err, const char* what) {
    // Writing the report can throw in turn, for example if memory runs out; that is swallowed so
    // that Main still returns 1.
    try {
        err << kProgram << ": unexpected failure: " << EscapedForMessage(what) << '\n';
        err.flush();
    } catch (...) {
        // Nothing is left to tell it with; the status says it.
    }
    return 1;
}

} // namespace

int Main(int argc, const char* const* argv, int standardInput, std::ostream& out, std::ostream& err,
         FollowRunner follow) {
    try {
        // argv[0] is skipped when it is there; argc 0 gives an empty argument list.
        const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return Run(arguments, standardInput, out, err, follow);
    } catch (const std::exception& e) {
        return Unexpected(err, e.what());
    } catch (...) {
        return Unexpected(err, "unknown exception");
    }
}

} // namespace kestivo::decode
