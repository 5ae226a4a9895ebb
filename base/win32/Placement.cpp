/*
 * Creates child controls and sizes and places windows from measures given at 96 DPI. Boxes become
 * scaled rectangles, a label takes the size of its own text, and a client size becomes a window
 * size through the frame of the window's style. CentreOnOwner centres a window on its owner, or on
 * a monitor's work area, keeping it within that work area.
 */
#include "base/win32/Placement.h"

#include <algorithm>
#include <string>

#include "base/win32/Dpi.h"

namespace ktr {

HWND AddControl(HWND parent, const wchar_t *className, const wchar_t *text, DWORD style, int id,
                HFONT font, DWORD exStyle) {
    // A child window's id goes where a menu handle would.
    HWND control = ::CreateWindowExW(
        exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    // The control is not placed yet, so the font is set without a redraw.
    if (font) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

RECT ScaledRect(const Box96 &box, UINT dpi) {
    // Edges are scaled rather than widths, so boxes that touch at 96 DPI still touch: x 10, width
    // 15 at 144 DPI gives 15 and 38 (25 × 1.5 = 37.5, rounded).
    return {Scale(box.x, dpi), Scale(box.y, dpi), Scale(box.x + box.width, dpi),
            Scale(box.y + box.height, dpi)};
}

void PlaceControl(HWND control, const Box96 &box, UINT dpi) {
    const RECT at = ScaledRect(box, dpi);
    ::SetWindowPos(control, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceLabel(HWND label, HFONT font, int x, int y) {
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // One more for the terminator; the text is then cut to the count that was copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
    const SIZE size = TextSize(label, font, text.c_str());
    ::SetWindowPos(label, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetClientPixels(HWND window, int width, int height, UINT dpi) {
    // The rectangle grows by the frame that the style and extended style have at this DPI; FALSE:
    // no menu.
    RECT frame{0, 0, width, height};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi);
    ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SizeDialog(HWND dialog, int width96, int height96, UINT dpi, bool centre) {
    SetClientPixels(dialog, Scale(width96, dpi), Scale(height96, dpi), dpi);
    if (centre) CentreOnOwner(dialog, ::GetWindow(dialog, GW_OWNER));
}

void CentreWindowOn(HWND window, const RECT &on) {
    RECT frame;
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = on.left + (on.right - on.left - width) / 2;
    int y = on.top + (on.bottom - on.top - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromRect(&on, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const int left = monitor.rcWork.left, top = monitor.rcWork.top;
        // The max keeps the upper bound at least the lower one, as std::clamp needs, when the
        // window is wider than the work area: then its left edge is shown.
        x = std::clamp(x, left, std::max(left, static_cast<int>(monitor.rcWork.right) - width));
        y = std::clamp(y, top, std::max(top, static_cast<int>(monitor.rcWork.bottom) - height));
    }
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnOwner(HWND window, HWND owner) {
    RECT on;
    // A hidden or minimised owner is no place to centre on: the work area of the owner's monitor
    // (or the window's own) is used, the primary one by default.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &on);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!::GetMonitorInfoW(
                ::MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTOPRIMARY), &monitor))
            return;
        on = monitor.rcWork;
    }
    CentreWindowOn(window, on);
}

} // namespace ktr
