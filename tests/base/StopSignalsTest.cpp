// Stop signals while a StopSignals lives: noted and readable on its descriptor, errno as it was
// even when the descriptor is full, the previous handlers back once it goes.
#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>
#include <poll.h>

#include "base/StopSignals.h"

namespace {

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

extern "C" void Earlier(int) {}

TEST(StopSignals, EachSignalIsNotedAndWakesTheDescriptor) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const ktr::StopSignals stops;
        EXPECT_EQ(stops.Caught(), 0);
        EXPECT_FALSE(Readable(stops.Fd()));
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(stops.Caught(), signal) << ktr::StopSignalName(signal);
        EXPECT_TRUE(Readable(stops.Fd()));
        stops.Drain();
        EXPECT_FALSE(Readable(stops.Fd()));
    }
}

TEST(StopSignals, ErrnoSurvivesAHandlerWhoseWriteFails) {
    const ktr::StopSignals stops;
    // More signals than the pipe holds bytes: the last writes fail with EAGAIN.
    for (int i = 0; i < 70000; ++i) {
        errno = EDOM;
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(errno, EDOM) << "after signal " << i;
    }
}

TEST(StopSignals, ThePreviousHandlersComeBack) {
    struct sigaction earlier {
    }, now{};
    earlier.sa_handler = Earlier;
    sigemptyset(&earlier.sa_mask);
    ::sigaction(SIGHUP, &earlier, nullptr);
    { const ktr::StopSignals stops; }
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &Earlier);
    ::signal(SIGHUP, SIG_DFL);
}

} // namespace
