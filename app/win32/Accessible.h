#pragma once
// What screen readers are told of a window beyond what the system's own object for it says: a
// name where the window's text is none, a role where the system takes the window for something
// else (a label that is a link, a picture it does not know), and the action a reader can take.
#include <windows.h>

#include <functional>
#include <string>

namespace ktr::app::win32 {

struct AccessibleFacts {
    std::wstring name;          // empty: the system's (the window's text)
    long role = 0;              // ROLE_SYSTEM_*; 0: the system's
    long state = 0;             // STATE_SYSTEM_* added to the system's
    std::wstring defaultAction; // what a reader calls `act`
    std::function<void()> act;  // runs on the window's thread; empty: the system's action
};

// From now until it is destroyed, `window` answers a screen reader's WM_GETOBJECT for its
// client area with the system's object told these facts. Once per window.
void SetAccessibleFacts(HWND window, AccessibleFacts facts);
// The same with a name (and a role) alone.
void SetAccessibleName(HWND window, std::wstring name, long role = 0);

} // namespace ktr::app::win32
