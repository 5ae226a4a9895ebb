#pragma once
// A log-off or shut-down asks every top-level window first (WM_QUERYENDSESSION). While an update
// puts firmware on the line the answer is no, with the reason the system shows in its dialog of
// programs that hold it up; a forced end still comes (WM_ENDSESSION), and the windows then end
// the update as Cancel does.
#include <windows.h>

#include "app/MainState.h"

namespace ktr::app::win32 {

class SessionEndGuard {
public:
    explicit SessionEndGuard(const MainState &state) : state_(state) {}
    ~SessionEndGuard() { Ended(); }
    SessionEndGuard(const SessionEndGuard &) = delete;
    SessionEndGuard &operator=(const SessionEndGuard &) = delete;

    // WM_QUERYENDSESSION's answer for `window`.
    BOOL Query(HWND window);
    // WM_ENDSESSION, either way: the reason goes.
    void Ended();

private:
    const MainState &state_;
    HWND reasonShown_ = nullptr; // the window whose reason the system shows
};

} // namespace ktr::app::win32
