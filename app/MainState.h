#pragma once
// What the main window shares with the windows it opens: the COM port dialog reads GuidedMode
// and BaudSelectable and writes PortNo and BitRate; an update dialog copies FirmwarePath,
// ModelName and PortNo when it is created, and the family 880 worker reads BitRate from its own
// thread while the dialog is modal. Texts are UTF-8.
#include <atomic>
#include <string>

#include "update/Unit880_2.h"

namespace ktr::app {

class UpdateRun;

struct MainState {
    int Step = 0;               // next guided step that Timer1 performs (1 to 4; other: none)
    bool GuidedMode = true;     // false with the first argument "-MAN"
    std::string ModelName;      // the firmware file name up to its first "_"
    std::string FirmwarePath;   // the file box's text, unchanged
    int PortNo = 0;             // COMn chosen in the COM port dialog
    std::string VersionText;    // "1.5.2.0"
    bool BaudSelectable = true; // the COM port dialog offers a transfer rate
    std::atomic<int> BitRate{update::ProposedTransferRate880(false)}; // the family 880 rate
    const UpdateRun *Update = nullptr; // the update an update dialog has started (none: null)
};

} // namespace ktr::app
