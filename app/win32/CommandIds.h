#pragma once
// The command id of each menu command (Resources.h), which its menu item and its toolbar button
// send to the main window.
#include "app/MainMenu.h"
#include "app/win32/Resources.h"

namespace ktr::app::win32 {

inline int CommandId(MainCommand command) {
    switch (command) {
    case MainCommand::Open:
        return IDM_OPEN;
    case MainCommand::GetFirmware:
        return IDM_GET_FIRMWARE;
    case MainCommand::Exit:
        return IDM_EXIT;
    case MainCommand::Start:
        return IDM_START;
    case MainCommand::ComPort:
        return IDM_COM_PORT;
    case MainCommand::About:
        break;
    }
    return IDM_ABOUT;
}

} // namespace ktr::app::win32
