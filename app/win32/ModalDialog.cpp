#include "app/win32/ModalDialog.h"

#include <vector>

#include "app/win32/Dpi.h"

namespace ktr::app::win32 {
namespace {

// A template without controls: style, position 0, size 0, no menu, the standard class, the
// caption. Visible, so that it shows before anything its start posts (a box) can.
std::vector<WORD> EmptyTemplate(const std::wstring &caption) {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto *header = reinterpret_cast<DLGTEMPLATE *>(words.data());
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    words.insert(words.end(), caption.begin(), caption.end());
    words.push_back(0);
    return words;
}

} // namespace

INT_PTR ModalDialog::Run(HWND owner, const std::wstring &caption) {
    owner_ = owner;
    const std::vector<WORD> words = EmptyTemplate(caption);
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr),
                                     reinterpret_cast<const DLGTEMPLATE *>(words.data()), owner,
                                     Procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<ModalDialog *>(lParam)->window_ = window;
    }
    auto *dialog = reinterpret_cast<ModalDialog *>(::GetWindowLongPtrW(window, DWLP_USER));
    return dialog ? dialog->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR ModalDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    if (OnMessage(message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        Create();
        Layout(DpiOf(window_));
        CentreOnOwner(window_, owner_);
        return TRUE; // the focus goes to the first control with a tab stop
    case WM_DPICHANGED: {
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
    return ::CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                             window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

void ModalDialog::Place(int id, int x, int y, int width, int height, UINT dpi) const {
    ::SetWindowPos(::GetDlgItem(window_, id), nullptr, Scale(x, dpi), Scale(y, dpi),
                   Scale(width, dpi), Scale(height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

void ModalDialog::SetClientSize(int width, int height, UINT dpi) const {
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)),
                               FALSE, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)),
                               dpi);
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace ktr::app::win32
