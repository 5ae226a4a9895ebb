#include "base/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ktr {
namespace {

constexpr int kSigHup = 1, kSigInt = 2, kSigTerm = 15; // the numbers the exit codes use
std::atomic<int> caught{0};
std::atomic<bool> living{false};

#ifdef _WIN32
HANDLE stopped = nullptr; // set when the StopSignals goes: the program has stopped

// Runs on a thread the console starts. Ctrl-C and Ctrl-Break only ask; a closed console, a
// log-off and a shut-down end the process as soon as this returns, so it waits until the
// program has stopped (the system allows about 5 s).
BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        caught = kSigInt;
        return TRUE;
    case CTRL_CLOSE_EVENT:
        caught = kSigHup;
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        caught = kSigTerm;
        break;
    default:
        return FALSE;
    }
    ::WaitForSingleObject(stopped, 4000);
    return TRUE;
}
#endif
constexpr int kSignals[] = {kSigInt, kSigTerm, kSigHup};
#ifndef _WIN32
static_assert(SIGHUP == kSigHup && SIGINT == kSigInt && SIGTERM == kSigTerm);
int wake[2] = {-1, -1};
struct sigaction previous[std::size(kSignals)];

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    caught = signal;
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(wake[1], &byte, 1);
    errno = saved;
}
#endif

} // namespace

std::span<const int> StopSignalNumbers() {
    return kSignals;
}

const char *StopSignalName(int signal) {
    switch (signal) {
    case kSigInt:
        return "SIGINT";
    case kSigTerm:
        return "SIGTERM";
    case kSigHup:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

StopSignals::StopSignals(Calls calls) {
    if (living.exchange(true)) throw std::logic_error("one StopSignals at a time");
    caught = 0;
#ifdef _WIN32
    (void)calls;
    if (stopped) ::CloseHandle(stopped); // an earlier one's; its handler has long returned
    stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        living = false;
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = calls == Calls::Restarted ? SA_RESTART : 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
#endif
}

StopSignals::~StopSignals() {
#ifdef _WIN32
    ::SetEvent(stopped);
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    // The handler may still be waiting on the event: it is left for the process to close.
#else
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    ::close(wake[0]);
    ::close(wake[1]);
    wake[0] = wake[1] = -1;
#endif
    living = false;
}

int StopSignals::Caught() const {
    return caught;
}

int StopSignals::Fd() const {
#ifdef _WIN32
    return -1;
#else
    return wake[0];
#endif
}

void StopSignals::Drain() const {
#ifndef _WIN32
    char bytes[16];
    while (::read(wake[0], bytes, sizeof bytes) > 0) {
    }
#endif
}

} // namespace ktr
