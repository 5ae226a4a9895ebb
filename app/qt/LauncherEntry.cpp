#include "app/qt/LauncherEntry.h"

#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace ktr::app {
namespace {

constexpr const char *kInterface = "com.canonical.Unity.LauncherEntry";
constexpr const char *kAppUri = "application://ktr_ldr.desktop";
// The GUI thread waits no longer than this for the bus to take a signal; a bus that does not is
// given up for the rest of the update.
constexpr std::uint64_t kFlushUs = 200'000;

std::uint64_t NowUs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
}

} // namespace

LauncherEntry::LauncherEntry()
    : path_("/com/canonical/unity/launcherentry/" + std::to_string(::getpid())) {
    sd_bus *bus = nullptr;
    if (sd_bus_open_user(&bus) >= 0) bus_ = bus;
}

LauncherEntry::~LauncherEntry() {
    Drop();
}

void LauncherEntry::ShowTaskProgress(TaskState state, double fraction) {
    if (!bus_) return;
    const bool visible = state == TaskState::Indeterminate || state == TaskState::Normal;
    const double progress = state == TaskState::Normal ? fraction : 0.0;
    const int r =
        sd_bus_emit_signal(bus_, path_.c_str(), kInterface, "Update", "sa{sv}", kAppUri, 2,
                           "progress", "d", progress, "progress-visible", "b", int{visible});
    if (r < 0 || !Flush()) Drop();
}

// sd_bus_flush would wait without a limit for a bus that never answers.
bool LauncherEntry::Flush() {
    const std::uint64_t deadline = NowUs() + kFlushUs;
    for (;;) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) return false;
        if (r > 0) continue;
        std::uint64_t queued = 0;
        if (sd_bus_get_n_queued_write(bus_, &queued) < 0) return false;
        if (queued == 0) return true;
        const std::uint64_t now = NowUs();
        if (now >= deadline || sd_bus_wait(bus_, deadline - now) < 0) return false;
    }
}

void LauncherEntry::Drop() {
    bus_ = sd_bus_close_unref(bus_);
}

} // namespace ktr::app
