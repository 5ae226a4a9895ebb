#pragma once
// Before a serial device is used: is anyone else on it? flock and TIOCEXCL only keep out
// programs that lock too. A terminal program that takes no lock still shows in two places where
// the system lets us look: its open descriptor of the device (/proc/<pid>/fd, only for processes
// we may inspect: our own user's, or every one as root), and the UUCP lock file that many such
// programs leave in /var/lock ("LCK..ttyUSB0" with their process number). The port takes that lock
// too while it is open, when the folder lets it. A pseudo-terminal is never refused: the program
// on its other end holds it by design.
#include <sys/types.h>

#include <string>
#include <vector>

#include "comm/port/SerialPort.h"

namespace ktr::comm {

inline constexpr const char *kLockFolder = "/var/lock";

class UucpLock {
public:
    enum class Result { Taken, Held, Unavailable };

    UucpLock() = default;
    ~UucpLock() { Release(); }
    UucpLock(const UucpLock &) = delete;
    UucpLock &operator=(const UucpLock &) = delete;

    // Takes "LCK..<name>" in folder. A lock of a process that no longer runs is stale and
    // replaced. Held: a running process has it (HeldBy()); Unavailable: the folder cannot take
    // one (missing, read-only, no permission), which refuses nothing.
    Result Take(const std::string &folder, const std::string &name);
    pid_t HeldBy() const { return heldBy_; }
    const std::string &Path() const { return path_; }
    void Release(); // removes the lock file if this object took it

private:
    std::string path_;
    bool taken_ = false;
    pid_t heldBy_ = 0;
};

// Processes other than this one with an open descriptor of the character device `device`.
std::vector<pid_t> OtherHolders(dev_t device, const std::string &procFolder = "/proc");

// Linux's pseudo-terminal slaves (/dev/pts/N).
bool IsPseudoTerminal(dev_t device);

// The checks for PosixSerialPort::Open on the open descriptor fd: a refusal (OpenError::Busy,
// naming the process) or success with lock taken where possible.
OpenResult ClaimDevice(int fd, const std::string &device, UucpLock &lock,
                       const std::string &lockFolder = kLockFolder);

} // namespace ktr::comm
