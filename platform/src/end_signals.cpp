/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Received signal on the Qt event loop. The handler only
 * writes the signal number as one byte into a socket pair, and a socket notifier on the other end
 * reads the bytes and emits them. The pair and the earlier actions are global, so only an
 * EndSignals that finds no pair open installs handlers, and its destructor puts the earlier
 * actions back.
 */
#include "kestivo/end_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace kestivo::platform {
namespace {

constexpr std::array kEndSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop.
int wakeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalsSeen = 0;
std::array<struct sigaction, kEndSignals.size()> previous{};

// Only async-signal-safe calls here: the event loop does the rest.
extern "C" void OnEndSignal(int signal) {
    // The handler never resets signalsSeen, so every signal after the first takes the default
    // action.
    if (signalsSeen != 0) {
        // A second signal while the first is handled: end at once.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    signalsSeen = 1;
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // The socket is non-blocking, so a full buffer drops the byte instead of stalling the handler.
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[0], &byte, 1);
    errno = saved;
}

void Ignore(int signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(signal, &ignore, nullptr);
}

} // namespace

void IgnoreWriteSignals(bool closedPipes) {
    // With SIGXFSZ ignored, a write past the file size limit fails with EFBIG instead of ending
    // the process.
    Ignore(SIGXFSZ);
    if (closedPipes)
        Ignore(SIGPIPE);
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (wakeFds[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0)
        return;
    active_ = true;
    signalsSeen = 0;
    auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Reads until the non-blocking socket is empty, one Received per byte.
        while (::read(wakeFds[1], &byte, 1) == 1)
            emit Received(static_cast<unsigned char>(byte));
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        ::sigaction(kEndSignals[i], &action, &previous[i]);
}

EndSignals::~EndSignals() {
    if (!active_)
        return;
    // Handlers go back before the sockets close, so no handler writes to a closed descriptor.
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        ::sigaction(kEndSignals[i], &previous[i], nullptr);
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

} // namespace kestivo::platform
