/*
 * Runs modal dialogs from an in-memory template with no controls, and sizes and places windows
 * from pixel measures given at 96 DPI. Scale converts those measures using a DPI that DpiOf reads
 * from a window, or from the system. SetClientSize adds that DPI's frame to the wanted client
 * area, and CentreOnOwner moves an already sized window.
 */
#include "components/win32/CodeDialog.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace ktr::components::win32 {

// A null window, or a handle for which GetDpiForWindow gives 0, falls back to the system DPI.
UINT DpiOf(HWND window) {
    const UINT dpi = window ? ::GetDpiForWindow(window) : 0;
    return dpi ? dpi : ::GetDpiForSystem();
}

INT_PTR RunCodeDialog(HWND owner, DWORD style, const wchar_t *caption, DLGPROC proc, LPARAM param) {
    // DLGTEMPLATE, then menu, class and caption as UTF-16 strings, and no controls. The dialog
    // sets its own size.
    const std::size_t length = std::wcslen(caption);
    // 18-byte header as 9 WORDs, one zero WORD each for menu and class, then caption and
    // terminator: "Ab" needs 9 + 2 + 2 + 1 = 14 WORDs, zeroed so item count, position and size are
    // 0.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 2 + length + 1, 0);
    auto *head = reinterpret_cast<DLGTEMPLATE *>(words.data());
    head->style = style;
    head->dwExtendedStyle = WS_EX_DLGMODALFRAME;
    WORD *text = words.data() + sizeof(DLGTEMPLATE) / sizeof(WORD) + 2;
    // No terminator copied: the zeroed last WORD ends the caption.
    std::copy(caption, caption + length, reinterpret_cast<wchar_t *>(text));
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), head, owner, proc, param);
}

// The frame for this style and DPI is added with no menu, so 440 x 360 at 144 DPI asks for a 660 x
// 540 client area inside it.
void SetClientSize(HWND dialog, int width96, int height96, UINT dpi) {
    RECT frame{0, 0, Scale(width96, dpi), Scale(height96, dpi)};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi);
    ::SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// At 120 DPI, x 10 and width 15 give left 13 and right Scale(25) = 31, width 18; scaling the width
// alone would give 19 and overlap a neighbour starting at 25.
void PlaceScaled(HWND control, int x, int y, int width, int height, UINT dpi) {
    // Edges scaled, not sizes, so that neighbours still meet after rounding.
    const int left = Scale(x, dpi), top = Scale(y, dpi);
    ::SetWindowPos(control, nullptr, left, top, Scale(x + width, dpi) - left,
                   Scale(y + height, dpi) - top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnOwner(HWND window, HWND owner) {
    RECT on;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // A hidden or minimised owner has no rectangle worth centring on.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &on);
    } else if (::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        on = monitor.rcWork;
    } else {
        // Without an owner rectangle or monitor information the window stays where it is.
        return;
    }
    RECT frame;
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = on.left + (on.right - on.left - width) / 2;
    int y = on.top + (on.bottom - on.top - height) / 2;
    if (::GetMonitorInfoW(::MonitorFromRect(&on, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT &work = monitor.rcWork;
        // The max keeps clamp's upper bound at least its lower one: a 2000-pixel window on a 0 to
        // 1920 work area gets x = 0.
        x = std::clamp(x, static_cast<int>(work.left),
                       std::max(static_cast<int>(work.left), static_cast<int>(work.right) - width));
        y = std::clamp(
            y, static_cast<int>(work.top),
            std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - height));
    }
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace ktr::components::win32
