/*
 * Each dialog is a local object run modally, so it is destroyed before the call returns; the COM
 * port form is given the system's serial port and port-details functions.
 */
#include "app/win32/Dialogs.h"

#include "app/win32/Box.h"
#include "app/win32/ComPortForm.h"
#include "app/win32/PortDetails.h"
#include "app/win32/UpdateDialog.h"

namespace ktr::app::win32 {

bool RunComPortDialog(HWND owner, MainState &state) {
    TComPortForm dialog(state, comm::MakeSystemSerialPort, SystemPortDetails);
    return dialog.Run(owner);
}

void RunUpdateDialog(HWND owner, update::Family family, MainState &state) {
    UpdateDialog dialog(family, state);
    dialog.Run(owner);
}

} // namespace ktr::app::win32
