#pragma once
// The system's own words for an error code, for the messages of the Win32 views.
#include <windows.h>

#include <string>

namespace ktr::app::win32 {

// UTF-8, one line without the line break the system ends it with; "error N" when the system has
// no text for it. A failed call that left 0 (a window refused by a hook) gave no reason: the
// system's text for 0 would say that all went well.
std::string SystemErrorText(DWORD error);

} // namespace ktr::app::win32
