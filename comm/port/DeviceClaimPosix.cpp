/*
 * Checks whether another process already uses a serial device before the port uses it, and takes a
 * UUCP lock file for it. ClaimDevice passes anything that is not a character device and any
 * pseudo-terminal, then scans /proc for other processes with a descriptor on the same device
 * number, then takes the lock named after the device's canonical name. A refusal names the process
 * found through /proc or through the lock file's process number; every other outcome, an unusable
 * lock folder included, returns a default OpenResult.
 */
#include "comm/port/DeviceClaimPosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ktr::comm {
namespace {

// The process number in a lock file: ten ASCII digits (the usual form) or a binary int (the
// old one).
pid_t LockOwner(const std::string &path) {
    // O_NOFOLLOW refuses a lock path that is a symbolic link; a missing or unreadable file counts
    // as no owner, 0.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    // Zeroed, with one byte kept back from the read, so the text is always terminated for strspn
    // and strtol.
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n == static_cast<ssize_t>(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        // An int-sized read is taken as binary only if its bytes are not all digits, spaces or
        // newlines: "123\n" has strspn 4, so it falls through and parses as 123.
        if (binary > 0 && std::strspn(text, " 0123456789\n") != sizeof(int)) return binary;
    }
    // strtol skips the leading spaces of the padded form: "      4321\n" gives 4321.
    return n > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
}

bool Running(pid_t pid) {
    // Signal 0 only probes; EPERM means the process exists under another user, so it still counts
    // as running.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::string ProcessName(pid_t pid) {
    std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
    if (!f) return {};
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, f) != nullptr;
    std::fclose(f);
    std::string text = read ? name : "";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string Process(pid_t pid) {
    const std::string name = ProcessName(pid);
    // Gives "process 4321 (name)" when /proc names the process, otherwise just "process 4321".
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

bool IsNumber(const char *text) {
    // Empty text is not a number; this picks the process folders in /proc and the descriptor names
    // in their fd folders.
    return *text && std::strspn(text, "0123456789") == std::strlen(text);
}

} // namespace

UucpLock::Result UucpLock::Take(const std::string &folder, const std::string &name) {
    // Any lock taken earlier is dropped first, so one object holds at most one lock file.
    Release();
    heldBy_ = 0;
    const std::string path = folder + "/LCK.." + name;
    // The second attempt follows the removal of a stale lock; if the file exists again then and
    // its owner is gone too, the result is Unavailable.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes creation atomic: when two processes race, only one creates the file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char text[16];
            // %10d pads to ten characters: pid 4321 becomes six spaces, 4321 and a newline, eleven
            // bytes in all, which fit in text.
            const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
            const bool written = ::write(fd, text, static_cast<std::size_t>(n)) == n;
            ::close(fd);
            if (!written) {
                ::unlink(path.c_str());
                return Result::Unavailable;
            }
            path_ = path;
            taken_ = true;
            return Result::Taken;
        }
        if (errno != EEXIST) return Result::Unavailable;
        const pid_t owner = LockOwner(path);
        if (Running(owner)) {
            heldBy_ = owner;
            // path_ is kept for the message, but taken_ stays false, so Release never deletes the
            // other process's lock.
            path_ = path;
            return Result::Held;
        }
        ::unlink(path.c_str()); // stale: its process is gone
    }
    return Result::Unavailable;
}

void UucpLock::Release() {
    if (taken_) ::unlink(path_.c_str());
    taken_ = false;
    path_.clear();
}

std::vector<pid_t> OtherHolders(dev_t device, const std::string &procFolder) {
    std::vector<pid_t> holders;
    DIR *proc = ::opendir(procFolder.c_str());
    if (!proc) return holders;
    const pid_t self = ::getpid();
    while (const dirent *process = ::readdir(proc)) {
        if (!IsNumber(process->d_name)) continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(process->d_name));
        if (pid == self) continue;
        const std::string fdFolder = procFolder + "/" + process->d_name + "/fd";
        DIR *fds = ::opendir(fdFolder.c_str());
        if (!fds) continue; // another user's process, or one that has just ended
        while (const dirent *fd = ::readdir(fds)) {
            struct stat st {};
            // stat follows each /proc descriptor link to the opened file, so st_rdev is the device
            // that descriptor refers to.
            if (!IsNumber(fd->d_name) || ::stat((fdFolder + "/" + fd->d_name).c_str(), &st) != 0)
                continue;
            if (S_ISCHR(st.st_mode) && st.st_rdev == device) {
                holders.push_back(pid);
                // One matching descriptor is enough; each process is listed once.
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return holders;
}

bool IsPseudoTerminal(dev_t device) {
    const unsigned major = ::major(device);
    return major >= 136 && major <= 143; // UNIX98 pty slaves
}

OpenResult ClaimDevice(int fd, const std::string &device, UucpLock &lock,
                       const std::string &lockFolder) {
    struct stat st {};
    // A failed fstat or a device that is not a character device refuses nothing: the result is the
    // default.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || IsPseudoTerminal(st.st_rdev)) return {};
    if (const auto holders = OtherHolders(st.st_rdev); !holders.empty())
        return {OpenError::Busy, device + ": in use by another program, " + Process(holders[0])};
    // The lock is named after the device itself, not a link to it (/dev/serial/by-id/...).
    std::error_code ec;
    const auto real = std::filesystem::canonical(device, ec);
    // If canonical fails, the last component of the given path names the lock; a by-id link
    // resolving to /dev/ttyUSB0 locks LCK..ttyUSB0.
    const std::string name = (ec ? std::filesystem::path(device) : real).filename().string();
    // Only Held refuses; after Taken or Unavailable the open goes on, and the lock object knows
    // whether it must remove the file.
    if (lock.Take(lockFolder, name) == UucpLock::Result::Held)
        return {OpenError::Busy, device + ": in use by another program, " + Process(lock.HeldBy()) +
                                     ", which holds " + lock.Path()};
    return {};
}

} // namespace ktr::comm
