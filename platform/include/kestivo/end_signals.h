// The signals of the operating system that end a program, turned into an
// event of its Qt event loop so that it ends in order (the last writes
// done), and the signals a program ignores so that a failed write is a
// failed write and not the end of the program. The one place where this
// program installs signal handlers.
#pragma once

#include <QObject>

namespace kestivo::platform {

// Call once from main(), before any thread starts. A write past the file
// size limit (SIGXFSZ) then fails with EFBIG like any other failed write
// instead of ending the program; with `closedPipes` also a write to a pipe
// or socket whose reader has gone (SIGPIPE), which then fails with EPIPE.
void IgnoreWriteSignals(bool closedPipes);

// SIGTERM, SIGINT and SIGHUP (a closed terminal or session) as Received in
// the event loop of the thread that makes this object: the handler only
// writes a byte to a socket pair that the loop watches. While the first is
// being handled, a second one ends the program at once, by the signal's
// default action. One object at a time; its end restores the handlers
// that were there before.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when the handlers could not be installed (no socket pair, or
    // another EndSignals exists).
    bool Active() const { return active_; }

signals:
    void Received(int signal);

private:
    bool active_ = false;
};

} // namespace kestivo::platform
