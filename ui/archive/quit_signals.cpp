/*
 * Turns SIGTERM and SIGINT into an orderly Qt quit. The handler only writes one byte into a socket
 * pair, and a QSocketNotifier on the other end reads it and calls QCoreApplication::quit from the
 * event loop. A second signal before the program ends restores the default action and raises it
 * again, ending the process at once.
 */
#include "kestivo/ui/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kestivo::ui {
namespace {

int wakeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalsSeen = 0;

// Only async-signal-safe calls here: the event loop does the rest.
extern "C" void OnTerminationSignal(int signal) {
    if (signalsSeen != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    signalsSeen = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[0], &byte, 1);
}

} // namespace

void QuitOnTerminationSignals() {
    // A second call does nothing, and if socketpair fails no handler is installed.
    if (wakeFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeFds[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal are resumed rather than failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace kestivo::ui
