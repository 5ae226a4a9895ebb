#pragma once
// The signals that ask a program to stop: SIGINT, SIGTERM and SIGHUP (a log-off, a closed
// terminal, a service manager, kill); on Windows the console's Ctrl-C and Ctrl-Break (SIGINT),
// its close (SIGHUP), a log-off and a shut-down (SIGTERM). While a StopSignals lives they no
// longer end the process: the handler notes the signal, saving errno, and makes Fd() readable,
// so that an event loop or a poll wakes and stops cleanly. The previous handlers come back when
// it goes. One lives at a time.
#include <span>

namespace ktr {

// The name a stop signal is reported by ("SIGTERM"); the three are the only ones asked for.
const char *StopSignalName(int signal);
// POSIX: the three signals' numbers, for a handler that ends the process itself (SignalCleanup).
std::span<const int> StopSignalNumbers();

class StopSignals {
public:
    // What a system call that a signal meets does: a program that waits in a read for the
    // user's answer wants it interrupted; an event loop wants it restarted.
    enum class Calls { Restarted, Interrupted };

    explicit StopSignals(Calls calls = Calls::Restarted);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The last stop signal's number (SIGINT 2, SIGHUP 1, SIGTERM 15; on Windows too); 0: none.
    int Caught() const;
    // POSIX: readable once a signal has arrived (read it empty with Drain); Windows: -1.
    int Fd() const;
    void Drain() const;
};

} // namespace ktr
