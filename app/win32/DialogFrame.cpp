/*
 * RunCodeDialog builds a dialog template with no controls in memory and runs it modally. The
 * dialog's own code then adds controls with AddControl and sizes them with PlaceControl from
 * 96-DPI boxes. SetClientPixels turns a client size into a window size from the dialog's current
 * styles, and SizeDialog scales a 96-DPI size to it, centring on the owner when asked.
 */
#include "app/win32/DialogFrame.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace ktr::app::win32 {

INT_PTR RunCodeDialog(HWND owner, DWORD style, const wchar_t *caption, DLGPROC proc, LPARAM param) {
    // DLGTEMPLATE, then the menu, class and caption as UTF-16 strings, no controls. The size is
    // set by the dialog itself.
    const std::size_t length = std::wcslen(caption);
    // The vector is zero-filled, which gives zero for the control count, position, size, menu,
    // class and the caption's terminator. A three-letter caption needs 9 + 2 + 3 + 1 = 15 words.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 2 + length + 1, 0);
    auto *head = reinterpret_cast<DLGTEMPLATE *>(words.data());
    head->style = style;
    head->dwExtendedStyle = WS_EX_DLGMODALFRAME;
    // The caption starts after the header and the two zero words.
    WORD *text = words.data() + sizeof(DLGTEMPLATE) / sizeof(WORD) + 2; // no menu, dialog class
    std::copy(caption, caption + length, reinterpret_cast<wchar_t *>(text));
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), head, owner, proc, param);
}

HWND AddControl(HWND dialog, const wchar_t *className, const wchar_t *text, DWORD style, int id,
                HFONT font, DWORD exStyle) {
    // Made with zero size, visible as a child, with the id passed in place of a menu.
    HWND control = ::CreateWindowExW(
        exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    // FALSE: no redraw, since the control is not placed yet.
    if (font) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void PlaceControl(HWND control, const Box96 &box, UINT dpi) {
    ::SetWindowPos(control, nullptr, Scale(box.x, dpi), Scale(box.y, dpi), Scale(box.width, dpi),
                   Scale(box.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetClientPixels(HWND dialog, int width, int height, UINT dpi) {
    RECT frame{0, 0, width, height};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi);
    ::SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SizeDialog(HWND dialog, int width96, int height96, UINT dpi, bool centre) {
    SetClientPixels(dialog, Scale(width96, dpi), Scale(height96, dpi), dpi);
    // The owner is the dialog's GW_OWNER window.
    if (centre) CentreOnOwner(dialog, ::GetWindow(dialog, GW_OWNER));
}

} // namespace ktr::app::win32
