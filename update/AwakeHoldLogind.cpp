// Linux: an inhibitor lock of logind, asked for over the system bus. The lock lasts while the
// descriptor logind hands back is open; the bus connection itself is closed at once.
#include "update/AwakeHold.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace ktr::update {
namespace {

constexpr std::uint64_t kCallTimeoutUs = 1'000'000; // a missing or hung logind costs a second

class LogindHold final : public AwakeHold {
public:
    explicit LogindHold(int fd) : fd_(fd) {}
    ~LogindHold() override { ::close(fd_); }
    LogindHold(const LogindHold &) = delete;
    LogindHold &operator=(const LogindHold &) = delete;

private:
    int fd_;
};

struct BusCall {
    sd_bus *bus = nullptr;
    sd_bus_message *reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusCall() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(bus);
    }
    std::string Problem(int r) const { return error.message ? error.message : std::strerror(-r); }
};

} // namespace

std::unique_ptr<AwakeHold> HoldSystemAwake(std::string &problem) {
    BusCall call;
    int r = sd_bus_open_system(&call.bus);
    if (r < 0) {
        problem = "no system bus: " + call.Problem(r);
        return nullptr;
    }
    sd_bus_set_method_call_timeout(call.bus, kCallTimeoutUs);
    const std::string who(kAwakeWho), why(kAwakeWhy);
    r = sd_bus_call_method(call.bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "Inhibit", &call.error, &call.reply,
                           "ssss", "sleep:shutdown:idle", who.c_str(), why.c_str(), "block");
    if (r < 0) {
        problem = "logind: " + call.Problem(r);
        return nullptr;
    }
    int fd = -1;
    r = sd_bus_message_read(call.reply, "h", &fd);
    // The descriptor belongs to the reply: ours is a copy, not inherited by child processes.
    const int own = r < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0) {
        problem = "logind: " + call.Problem(r < 0 ? r : -errno);
        return nullptr;
    }
    return std::make_unique<LogindHold>(own);
}

} // namespace ktr::update
