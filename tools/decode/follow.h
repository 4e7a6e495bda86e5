// kestivo-decode --follow: follows FILE with the live file follower in a Qt
// event loop. It lives in a library of its own so that the rest of the command
// stays free of Qt.
#pragma once

#include "arguments.h"

#include <iosfwd>

namespace kestivo::decode {

// Follows options.file and writes each newly stored record to `out` (see
// RecordLines), the follower's status changes to `err` as lines. Runs until
// SIGINT, SIGTERM or SIGHUP (the last line is decoded and printed, status 0)
// or until standard output closes (status 0, nothing said; the caller
// ignores SIGPIPE, see platform::IgnoreWriteSignals); another write failure
// is said on `err`, status 1. Needs no QCoreApplication: it makes one if none
// is there.
int RunFollow(const Options& options, std::ostream& out, std::ostream& err);

} // namespace kestivo::decode
