#pragma once
// The dialogs that the main window opens, each modal over `owner` and gone (its port closed, its
// threads joined) when the call returns.
#include <windows.h>

#include "app/MainState.h"
#include "update/Routing.h"

namespace ktr::app::win32 {

// The COM port dialog over the shared state: true when it was left with OK (PortNo and BitRate
// are then stored in `state`).
bool RunComPortDialog(HWND owner, MainState &state);

// The family's update dialog, from its first showing (which starts the update) until it has
// closed. It copies what it needs from `state` when it is made; the family 880 worker reads
// `state.BitRate` while it runs.
void RunUpdateDialog(HWND owner, update::Family family, MainState &state);

} // namespace ktr::app::win32
