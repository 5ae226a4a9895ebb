#include "app/win32/DialogFrame.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace ktr::app::win32 {
namespace {

// Functions of newer systems, looked up once: the program also runs where they are missing.
template <typename F> F SystemFunction(const char *name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void *>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

UINT ScreenDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

} // namespace

UINT WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI *)(HWND);
    static const auto getDpiForWindow = SystemFunction<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window)) return dpi;
    }
    return ScreenDpi();
}

int Scaled(int pixels96, UINT dpi) {
    return ::MulDiv(pixels96, static_cast<int>(dpi), 96);
}

HFONT MakeArial(int pixels96, UINT dpi) {
    return ::CreateFontW(-Scaled(pixels96, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, L"Arial");
}

INT_PTR RunCodeDialog(HWND owner, DWORD style, const wchar_t *caption, DLGPROC proc, LPARAM param) {
    // DLGTEMPLATE, then the menu, class and caption as UTF-16 strings, no controls. The size is
    // set by the dialog itself.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3 + std::wcslen(caption) + 1, 0);
    auto *head = reinterpret_cast<DLGTEMPLATE *>(words.data());
    head->style = style;
    head->dwExtendedStyle = WS_EX_DLGMODALFRAME;
    WORD *tail = words.data() + sizeof(DLGTEMPLATE) / sizeof(WORD);
    tail += 2; // no menu, the dialog class
    std::copy(caption, caption + std::wcslen(caption), reinterpret_cast<wchar_t *>(tail));
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), head, owner, proc, param);
}

HWND AddControl(HWND dialog, const wchar_t *className, const wchar_t *text, DWORD style, int id,
                HFONT font) {
    HWND control = ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                     dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void PlaceControl(HWND control, const Box96 &box, UINT dpi) {
    ::SetWindowPos(control, nullptr, Scaled(box.x, dpi), Scaled(box.y, dpi), Scaled(box.width, dpi),
                   Scaled(box.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

void SizeDialog(HWND dialog, int width96, int height96, UINT dpi, bool centre) {
    using AdjustForDpiFn = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = SystemFunction<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, Scaled(width96, dpi), Scaled(height96, dpi)};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, dpi))
        ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (!centre) {
        ::SetWindowPos(dialog, nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST),
                      &monitor);
    RECT around = monitor.rcWork;
    if (owner && !::IsIconic(owner)) ::GetWindowRect(owner, &around);
    const RECT &work = monitor.rcWork;
    int x = (around.left + around.right - width) / 2;
    int y = (around.top + around.bottom - height) / 2;
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    ::SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace ktr::app::win32
