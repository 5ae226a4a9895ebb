#pragma once
// The exception box: what the one guard (base/win32/Guard.h) shows of an exception that escaped a
// handler, once main has made it the guard's report.
#include <windows.h>

#include <string>

#include "app/Boxes.h"
#include "app/win32/Box.h"
#include "base/win32/Guard.h"

namespace ktr::app::win32 {

inline void ShowExceptionBox(HWND owner, const std::string &message) {
    ShowBox(owner, BoxType::Exception, BoxButtons::Ok, ExceptionText(message));
}

} // namespace ktr::app::win32
