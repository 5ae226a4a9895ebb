#include "app/win32/Dialogs.h"

#include "app/win32/AnsiPath.h"
#include "app/win32/Box.h"
#include "app/win32/ComPortDialog.h"
#include "app/win32/PortDetails.h"
#include "app/win32/UpdateDialog.h"

namespace ktr::app::win32 {

bool RunComPortDialog(HWND owner, MainState &state) {
    ComPortDialog dialog(state, comm::MakeSystemSerialPort, SystemPortDetails);
    return dialog.Run(owner);
}

void RunUpdateDialog(HWND owner, update::Family family, MainState &state) {
    const std::optional<std::string> firmwareFile = AnsiPath(state.FirmwarePath);
    if (!firmwareFile) {
        ShowBox(owner, BoxType::Error, BoxButtons::Ok,
                "The firmware file cannot be opened by this name:\n" + state.FirmwarePath +
                    "\n\nIts name or folder holds characters that this system's code page "
                    "cannot hold.\nCopy it to a folder whose path has none of them, give it a "
                    "name without them,\nand choose it again.");
        return;
    }
    UpdateDialog dialog(family, state, *firmwareFile);
    dialog.Run(owner);
}

} // namespace ktr::app::win32
