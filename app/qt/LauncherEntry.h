#pragma once
// The program's launcher entry (its desktop entry, ktr_ldr.desktop) as an update's progress
// outside its dialog: the com.canonical.Unity.LauncherEntry "Update" signal on the session bus,
// which KDE Plasma's task manager and the common docks show as a bar on the program's icon. The
// entry's bar has no error look: an update that has ended, however, hides it.
//
// sd-bus rather than Qt's D-Bus module: without a session bus nothing shows, silently, where
// Qt's would try to start a bus of its own. Made, used and destroyed on the GUI thread.
#include <string>

#include "app/TaskSignals.h"

struct sd_bus;

namespace ktr::app {

class LauncherEntry final : public TaskProgressView {
public:
    // Connects to the session bus, where there is one.
    LauncherEntry();
    ~LauncherEntry() override;
    LauncherEntry(const LauncherEntry &) = delete;
    LauncherEntry &operator=(const LauncherEntry &) = delete;

    void ShowTaskProgress(TaskState state, double fraction) override;

private:
    bool Flush();
    void Drop();

    sd_bus *bus_ = nullptr; // none: no session bus, or one that stopped taking messages
    const std::string path_;
};

} // namespace ktr::app
