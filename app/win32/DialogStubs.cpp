// Stand-ins for the COM port and update dialogs while they are not part of the build.
#include "app/win32/Box.h"
#include "app/win32/Dialogs.h"

namespace ktr::app::win32 {

bool RunComPortDialog(HWND owner, MainState &) {
    ShowBox(owner, BoxType::Information, BoxButtons::Ok, "The COM port dialog is not built yet.");
    return false;
}

void RunUpdateDialog(HWND owner, update::Family, MainState &) {
    ShowBox(owner, BoxType::Information, BoxButtons::Ok, "The update dialog is not built yet.");
}

} // namespace ktr::app::win32
