// The signals that end a program arrive in its event loop, one after the
// other object, and the handlers that were there before come back; the
// signals of failed writes are ignored only as asked.
#include "kestivo/end_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>

#include <gtest/gtest.h>

namespace kestivo::platform {
namespace {

// Makes one QCoreApplication for the event loop on first use and keeps it for the run; argc and
// argv are static because Qt keeps referring to them while the application lives.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "end_signals_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Reads the present disposition without changing it (null new action), as a pointer so SIG_DFL,
// SIG_IGN and real handlers compare alike.
void* Handler(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return reinterpret_cast<void*>(current.sa_handler);
}

class EndSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalsTest, ArrivesInTheEventLoopAndTheOldHandlerComesBack) {
    App();
    void* const before = Handler(GetParam());
    {
        EndSignals ends;
        ASSERT_TRUE(ends.Active());
        // While the first object is alive, a second must stay inactive.
        EndSignals second;
        EXPECT_FALSE(second.Active()) << "two objects watch the same signals";
        int received = 0;
        QObject::connect(&ends, &EndSignals::Received, [&](int signal) { received = signal; });
        // The signal is raised in this thread, then events run in waits of 50 ms for up to 10 s
        // until the Received slot has stored its number.
        ASSERT_EQ(::raise(GetParam()), 0);
        const QDeadlineTimer deadline(10000);
        while (received == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(received, GetParam());
    }
    // Once the object is gone, the handler from before it must be back.
    EXPECT_EQ(Handler(GetParam()), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGTERM  ? std::string("SIGTERM")
                                    : info.param == SIGINT ? std::string("SIGINT")
                                                           : std::string("SIGHUP");
                         });

// false ignores SIGXFSZ but leaves SIGPIPE at default; true ignores SIGPIPE too. defaults() runs
// before and after, so neither earlier tests nor this one leave dispositions behind.
TEST(IgnoreWriteSignals, IgnoresClosedPipesOnlyWhenAsked) {
    const auto defaults = [] {
        ::signal(SIGXFSZ, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
    };
    defaults();
    IgnoreWriteSignals(false);
    EXPECT_EQ(Handler(SIGXFSZ), reinterpret_cast<void*>(SIG_IGN));
    EXPECT_EQ(Handler(SIGPIPE), reinterpret_cast<void*>(SIG_DFL));
    IgnoreWriteSignals(true);
    EXPECT_EQ(Handler(SIGPIPE), reinterpret_cast<void*>(SIG_IGN));
    defaults();
}

} // namespace
} // namespace kestivo::platform
