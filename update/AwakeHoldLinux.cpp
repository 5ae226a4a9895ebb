// Linux: two locks, each where it can be had. logind's inhibitor lock, asked for over the system
// bus, holds off sleep, idle sleep and shut-down while the descriptor it hands back is open. The
// desktop session's portal, asked over the session bus, holds off log-out and suspend and shows
// the reason in the desktop's own log-out dialog, for as long as the request it hands back lives
// on a connection of ours. The system counts as held when either lock is.
#include "update/AwakeHold.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ktr::update {
namespace {

constexpr std::uint64_t kCallTimeoutUs = 1'000'000; // a missing or hung peer costs a second
constexpr std::uint32_t kPortalLogout = 1, kPortalSuspend = 4;

using Bus = std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)>;

// One method call and what it left behind.
struct Call {
    sd_bus_message *reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~Call() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
    std::string Problem(int r) const { return error.message ? error.message : std::strerror(-r); }
};

Bus Open(int (*open)(sd_bus **), std::string &problem, const char *which) {
    sd_bus *bus = nullptr;
    const int r = open(&bus);
    if (r < 0)
        problem = std::string("no ") + which + ": " + std::strerror(-r);
    else
        sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
    return Bus(r < 0 ? nullptr : bus, sd_bus_flush_close_unref);
}

class LogindLock {
public:
    explicit LogindLock(std::string &problem) {
        const Bus bus = Open(sd_bus_open_system, problem, "system bus");
        if (!bus) return;
        const std::string who(kAwakeWho), why(kAwakeWhy);
        Call call;
        int r = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", "Inhibit", &call.error,
                                   &call.reply, "ssss", "sleep:shutdown:idle", who.c_str(),
                                   why.c_str(), "block");
        int fd = -1;
        if (r >= 0) r = sd_bus_message_read(call.reply, "h", &fd);
        // The descriptor belongs to the reply: ours is a copy, not inherited by child processes.
        if (r >= 0 && (fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3)) < 0) r = -errno;
        if (r < 0) problem = "logind: " + call.Problem(r);
    }
    ~LogindLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    LogindLock(const LogindLock &) = delete;
    LogindLock &operator=(const LogindLock &) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class PortalLock {
public:
    explicit PortalLock(std::string &problem)
        : bus_(Open(sd_bus_open_user, problem, "desktop session")) {
        if (!bus_) return;
        const std::string why(kAwakeWhy);
        Call call;
        int r = sd_bus_call_method(
            bus_.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.freedesktop.portal.Inhibit", "Inhibit", &call.error, &call.reply, "sua{sv}", "",
            kPortalLogout | kPortalSuspend, 1, "reason", "s", why.c_str());
        const char *handle = nullptr;
        if (r >= 0) r = sd_bus_message_read(call.reply, "o", &handle);
        if (r >= 0)
            request_ = handle;
        else
            problem = "desktop portal: " + call.Problem(r);
    }
    ~PortalLock() {
        if (request_.empty()) return;
        Call call;
        sd_bus_call_method(bus_.get(), "org.freedesktop.portal.Desktop", request_.c_str(),
                           "org.freedesktop.portal.Request", "Close", &call.error, &call.reply, "");
    }
    PortalLock(const PortalLock &) = delete;
    PortalLock &operator=(const PortalLock &) = delete;
    bool Held() const { return !request_.empty(); }

private:
    Bus bus_; // the portal ends a request whose caller has gone: kept open while held
    std::string request_;
};

class LinuxHold final : public AwakeHold {
public:
    explicit LinuxHold(std::string &systemProblem, std::string &desktopProblem)
        : logind_(systemProblem), portal_(desktopProblem) {}
    bool Held() const { return logind_.Held() || portal_.Held(); }

private:
    LogindLock logind_;
    PortalLock portal_;
};

} // namespace

std::unique_ptr<AwakeHold> HoldSystemAwake(std::string &problem) {
    std::string systemProblem, desktopProblem;
    auto hold = std::make_unique<LinuxHold>(systemProblem, desktopProblem);
    if (hold->Held()) return hold;
    problem = systemProblem + "; " + desktopProblem;
    return nullptr;
}

} // namespace ktr::update
