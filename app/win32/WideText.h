#pragma once
// The presenters speak UTF-8; the Win32 views convert at their edge with base/win32/WideText.h.
#include <windows.h>

#include <string>

#include "base/win32/WideText.h"

namespace ktr::app::win32 {

// A window's text.
inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace ktr::app::win32
