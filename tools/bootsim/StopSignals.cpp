/*
 * Turns SIGTERM, SIGINT and SIGHUP into a byte on a non-blocking pipe whose read end Fd hands out
 * for polling. The handler and the object share the pipe through a file-level array. The
 * constructor opens the pipe and installs the handler; the destructor restores default handling
 * and then closes both ends.
 */
#include "tools/bootsim/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace ktr::bootsim {
namespace {

int gPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only write is called, and errno is restored, so the interrupted code never sees an errno changed
// by the handler; on a full pipe the write fails instead of blocking, and the pipe stays readable.
void OnStop(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals() {
    if (::pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    // A reader of our standard output that went away must not kill the simulator.
    ::signal(SIGPIPE, SIG_IGN);
}

// Default handling comes back before the descriptors close, so a late signal can no longer write
// to a closed end.
StopSignals::~StopSignals() {
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

int StopSignals::Fd() const {
    return gPipe[0];
}

} // namespace ktr::bootsim
