/*
 * Makes fonts sized for a given DPI, measures text and moves windows to the centre of a rectangle
 * or an owner, kept inside that monitor's work area. The caller owns each font that is returned.
 * TextSize borrows the window's DC and puts the old font back before releasing it. CentreOnOwner
 * picks the rectangle and CentreWindowOn does the placing.
 */
#include "app/win32/Dpi.h"

#include <algorithm>

namespace ktr::app::win32 {

HFONT CreateArial(int pixels, UINT dpi, bool bold, bool underline) {
    // A negative height asks for the character height without internal leading: 12 pixels at 144
    // DPI gives MulDiv(12, 144, 96) = 18.
    return ::CreateFontW(-Scale(pixels, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                         underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         L"Arial");
}

HFONT CreateMessageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // When the metrics cannot be read for this DPI, an 11-pixel font at 96 DPI in the dialog face
    // is used instead.
    if (::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return ::CreateFontIndirectW(&metrics.lfMessageFont);
    LOGFONTW font{};
    font.lfHeight = -Scale(11, dpi);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(font.lfFaceName, L"MS Shell Dlg 2");
    return ::CreateFontIndirectW(&font);
}

SIZE TextSize(HWND window, HFONT font, const wchar_t *text) {
    SIZE size{};
    HDC dc = ::GetDC(window);
    const HGDIOBJ old = ::SelectObject(dc, font);
    ::GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size;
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
        // The upper bound is never below the lower one, as std::clamp needs: a window 2000 wide on
        // a work area from 0 to 1920 gets max(0, -80) = 0, so it is put at the left edge.
        x = std::clamp(x, left, std::max(left, static_cast<int>(monitor.rcWork.right) - width));
        y = std::clamp(y, top, std::max(top, static_cast<int>(monitor.rcWork.bottom) - height));
    }
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnOwner(HWND window, HWND owner) {
    RECT on;
    // A hidden or minimised owner has no useful rectangle, so the work area of its monitor is
    // used, or of the window's own monitor when there is no owner.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &on);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTOPRIMARY),
                          &monitor);
        on = monitor.rcWork;
    }
    CentreWindowOn(window, on);
}

} // namespace ktr::app::win32
