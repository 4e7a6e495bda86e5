/*
 * Runs --follow. A FollowRun object connects a FileFollower's signals to RecordLines and prints
 * each batch of finished records as it arrives, inside QCoreApplication's event loop. Three things
 * end the loop through Stop: an end signal, a standard output found closed by a periodic poll, or
 * a failed write. An end signal first prints the pass's last line, stamped with the last arrival
 * time. done_ lets the ending run once and blocks all printing after it. status_ holds the exit
 * status, which is 1 only for a write failure other than EPIPE.
 */
#include "follow.h"

#include "command.h"
#include "record_lines.h"

#include "kestivo/end_signals.h"
#include "kestivo/file_follower.h"
#include "kestivo/native_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <poll.h>
#include <unistd.h>

namespace kestivo::decode {

namespace {

std::string NowUtc() {
    // The current UTC time in ISO 8601 with milliseconds; it stamps every record completed by the
    // text just read.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// Whether the reader of standard output has gone (a pipe whose other end is
// closed reports an error before anything is written to it).
bool OutputClosed() {
    pollfd p{STDOUT_FILENO, 0, 0};
    // A zero timeout makes this a check without waiting. With no events requested, only the error
    // flags, which poll always reports, can be set.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

class FollowRun {
public:
    FollowRun(const Options& options, std::ostream& out, std::ostream& err)
        : follower_(files::NameFromBytes(options.file)), records_(options.form), out_(out),
          err_(err) {}

    int Exec() {
        platform::EndSignals endSignals;
        // Without end signals there would be no clean way to stop, so the run returns 1 before the
        // header is printed.
        if (!endSignals.Active()) {
            err_ << kProgram << ": cannot follow: the end signals cannot be watched\n";
            return 1;
        }
        QObject::connect(&endSignals, &platform::EndSignals::Received,
                         [&] { Finish(records_.End(LastArrival())); });
        QTimer outputCheck;
        QObject::connect(&outputCheck, &QTimer::timeout, [&] {
            if (OutputClosed())
                Finish({});
        });
        outputCheck.start(live::FileFollower::kCheckPeriod);
        QObject::connect(&follower_, &live::TextSource::newPass, [&](const QString& text) {
            // arrived_ is set before decoding, so the records this text completes and any later
            // LastArrival carry the time it was read.
            arrived_ = NowUtc();
            Print(records_.NewPass(text.toStdU16String(), arrived_));
        });
        QObject::connect(&follower_, &live::TextSource::textArrived, [&](const QString& text) {
            arrived_ = NowUtc();
            Print(records_.Arrived(text.toStdU16String(), arrived_));
        });
        QObject::connect(&follower_, &live::TextSource::statusChanged, [&](const QString& status) {
            if (!status.isEmpty())
                err_ << kProgram << ": " << status.toStdString() << '\n' << std::flush;
        });
        // The header goes out before the follower starts; if that write fails, the run returns
        // without entering the loop.
        if (!Print(records_.Header()))
            return status_;
        follower_.start();
        // The loop ends through QCoreApplication::exit(0) in Stop; the status to return comes from
        // status_.
        QCoreApplication::exec();
        return status_;
    }

private:
    // The line still held at the end arrived with the last text read: its
    // records carry that time, not the time following ended.
    std::string LastArrival() const { return arrived_.empty() ? NowUtc() : arrived_; }

    // Writes and flushes; on a failure ends the loop with its status.
    bool Print(const std::string& text) {
        // Once stopped, nothing more is written, even if a signal that was already queued still
        // delivers records.
        if (done_)
            return false;
        if (text.empty())
            return true;
        errno = 0;
        out_ << text;
        out_.flush();
        if (out_)
            return true;
        // EPIPE means the reader has gone, since main ignores SIGPIPE while following; that ends
        // the run quietly with status 0.
        if (errno != EPIPE) {
            err_ << kProgram << ": cannot write the output";
            if (errno != 0)
                err_ << ": " << std::strerror(errno);
            err_ << '\n';
            status_ = 1;
        }
        Stop();
        return false;
    }

    void Finish(const std::string& last) {
        Print(last);
        Stop();
    }

    void Stop() {
        // done_ makes the follower stop and the loop exit only once, whichever way the run ended.
        if (done_)
            return;
        done_ = true;
        follower_.stop();
        QCoreApplication::exit(0);
    }

    live::FileFollower follower_;
    RecordLines records_;
    std::ostream& out_;
    std::ostream& err_;
    std::string arrived_; // when the last text was read
    int status_ = 0;
    bool done_ = false;
};

} // namespace

int RunFollow(const Options& options, std::ostream& out, std::ostream& err) {
    std::unique_ptr<QCoreApplication> app;
    int argc = 1;
    // QCoreApplication takes a non-const char**, so the program name is held in a writable array.
    char name[] = "kestivo-decode";
    char* argv[] = {name, nullptr};
    // An application that already exists is reused; one made here is destroyed when RunFollow
    // returns.
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QCoreApplication>(argc, argv);

    FollowRun run(options, out, err);
    return run.Exec();
}

} // namespace kestivo::decode
