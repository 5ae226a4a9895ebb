/*
 * Runs a dialog built in code as a modal window and routes its messages to the object that started
 * it. Run passes the object's address as the creation parameter, and Procedure stores it in the
 * window's DWLP_USER slot at WM_INITDIALOG. Every later message goes to Handle, which first offers
 * it to OnMessage (which takes nothing here). Otherwise Handle builds, lays out and centres the
 * dialog at its start, lays it out again on a DPI change, and passes commands and close requests
 * on.
 */
#include "app/win32/ModalDialog.h"

#include "app/win32/DialogFrame.h"
#include "app/win32/Dpi.h"
#include "app/win32/WideText.h"
#include "base/WideText.h"

namespace ktr::app::win32 {

// Visible from the start, so that it shows before anything its start posts (a box) can.
INT_PTR ModalDialog::Run(HWND owner, const std::wstring &caption, DWORD moreStyle) {
    owner_ = owner;
    // Reset on each call, so a dialog that never reached WM_INITDIALOG is reported even when an
    // earlier Run of this object succeeded.
    started_ = false;
    result_ = 0;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME |
                        DS_SETFOREGROUND | moreStyle;
    RunCodeDialog(owner, style, caption.c_str(), Procedure, reinterpret_cast<LPARAM>(this));
    // Read straight after the call, before the text built below can change the thread's last
    // error.
    const DWORD error = ::GetLastError();
    if (!started_)
        throw DialogNotShown("The window \"" + Utf8(caption) +
                             "\" could not be shown: " + SystemErrorText(error));
    return result_;
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto *starting = reinterpret_cast<ModalDialog *>(lParam);
        starting->window_ = window;
        starting->started_ = true;
    }
    // Messages that arrive before WM_INITDIALOG find no pointer in the slot and get FALSE, the
    // default handling.
    auto *dialog = reinterpret_cast<ModalDialog *>(::GetWindowLongPtrW(window, DWLP_USER));
    return dialog ? dialog->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR ModalDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    const bool handled = OnMessage(message, wParam, lParam, result);
    // Cleared even when OnMessage took the message, so window_ stops naming a window that is being
    // destroyed.
    if (message == WM_DESTROY) window_ = nullptr;
    if (handled) return result;
    switch (message) {
    case WM_INITDIALOG:
        Create();
        Layout(DpiOf(window_));
        CentreOnOwner(window_, owner_);
        Started();
        return TRUE; // the focus goes to the first control with a tab stop
    case WM_DPICHANGED: {
        // Only the position suggested for the new DPI is applied; SWP_NOSIZE keeps the suggested
        // size out.
        Layout(HIWORD(wParam));
        const auto *suggested = reinterpret_cast<const RECT *>(lParam);
        ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    default:
        return FALSE;
    }
}

bool ModalDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR &) {
    return false;
}

HWND ModalDialog::AddControl(const wchar_t *className, const wchar_t *text, DWORD style, int id,
                             DWORD exStyle) {
    return win32::AddControl(window_, className, text, style, id, nullptr, exStyle);
}

void ModalDialog::Place(int id, int x, int y, int width, int height, UINT dpi) const {
    PlaceControl(::GetDlgItem(window_, id), {x, y, width, height}, dpi);
}

void ModalDialog::SetClientSize(int width, int height, UINT dpi) const {
    SetClientPixels(window_, width, height, dpi);
}

} // namespace ktr::app::win32
