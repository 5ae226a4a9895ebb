/*
 * Gives the POSIX side of the record helpers: the records folder under the XDG state directory, a
 * one-line system description from uname and os-release, local time text with its UTC offset, and
 * an advisory flock on a record file. RecordLock takes an exclusive non-blocking lock for as long
 * as it lives. RecordInUse probes the same lock from a fresh descriptor, so it reports a record as
 * in use while any other open descriptor holds that lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "update/RecordSystem.h"

namespace ktr::update {
namespace {

// PRETTY_NAME of os-release, where the system has one.
std::string Distribution() {
    // /usr/lib/os-release is read only when /etc/os-release cannot be opened or has no PRETTY_NAME
    // line; a stream that failed to open yields no lines.
    for (const char *file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("PRETTY_NAME=")) continue;
            std::string value = line.substr(12);
            // The opening quote and the last character are both dropped, so PRETTY_NAME="Debian
            // 12" gives Debian 12.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    // Empty when neither file has the line; SystemDescription then adds no parenthesis.
    return {};
}

} // namespace

std::filesystem::path RecordsFolder() {
    std::filesystem::path state;
    // The XDG rule: a relative path in the variable is ignored.
    if (const char *xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        state = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        state = std::filesystem::path(home) / ".local" / "state";
    else
        return {};
    return state / "ktr_ldr" / "records";
}

std::string SystemDescription() {
    struct utsname name {};
    std::string text = ::uname(&name) == 0
                           ? std::string(name.sysname) + " " + name.release + " " + name.machine
                           : std::string("POSIX (uname failed)");
    if (const std::string distribution = Distribution(); !distribution.empty())
        text += " (" + distribution + ")";
    return text;
}

std::string LocalTimeText(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is in seconds east of UTC: 19800 gives 330 minutes, printed as +05:30, and -16200
    // gives -270, printed as -04:30.
    const long offset = local.tm_gmtoff / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return std::string(text) + zone;
}

RecordLock::RecordLock(const std::filesystem::path &record)
    : fd_(::open(record.c_str(), O_RDONLY | O_CLOEXEC)) {
    // A lock that cannot be taken is not reported. The object keeps only the descriptor, and any
    // lock it took lasts until the destructor closes it.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX | LOCK_NB);
}

RecordLock::~RecordLock() {
    if (fd_ >= 0) ::close(fd_); // the lock goes with it
}

bool RecordInUse(const std::filesystem::path &record) {
    const int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The probe lock succeeds only when no other descriptor holds one, and close drops it again. A
    // missing or unreadable file counts as not in use.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace ktr::update
