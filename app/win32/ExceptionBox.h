#pragma once
// The exception box: an exception that escapes a handler is shown, and the program goes on.
#include <windows.h>

#include <exception>
#include <string>

#include "app/Boxes.h"
#include "app/win32/Box.h"

namespace ktr::app::win32 {

inline void ShowExceptionBox(HWND owner, const std::string &message) {
    ShowBox(owner, BoxType::Exception, BoxButtons::Ok, ExceptionText(message));
}

// Runs `action`; an exception escaping it is shown in the exception box over `owner` (one that
// is no std::exception with an empty message).
template <typename Action> void Guarded(HWND owner, Action &&action) {
    try {
        action();
    } catch (const std::exception &e) {
        ShowExceptionBox(owner, e.what());
    } catch (...) {
        ShowExceptionBox(owner, "");
    }
}

} // namespace ktr::app::win32
