#include "base/win32/ModalDialog.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "base/win32/Dpi.h"
#include "base/win32/Placement.h"
#include "base/win32/WideText.h"

namespace ktr {
namespace {

// A modal dialog over `owner` from a template without controls and with the given styles; the
// dialog procedure gets `param` with WM_INITDIALOG. Returns what EndDialog was given.
INT_PTR RunCodeDialog(HWND owner, DWORD style, const wchar_t *caption, DLGPROC proc, LPARAM param) {
    // DLGTEMPLATE, then the menu, class and caption as UTF-16 strings, no controls. The size is
    // set by the dialog itself.
    const std::size_t length = std::wcslen(caption);
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 2 + length + 1, 0);
    auto *head = reinterpret_cast<DLGTEMPLATE *>(words.data());
    head->style = style;
    head->dwExtendedStyle = WS_EX_DLGMODALFRAME;
    WORD *text = words.data() + sizeof(DLGTEMPLATE) / sizeof(WORD) + 2; // no menu, dialog class
    std::copy(caption, caption + length, reinterpret_cast<wchar_t *>(text));
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), head, owner, proc, param);
}

} // namespace

// Visible from the start, so that it shows before anything its start posts (a box) can.
INT_PTR ModalDialog::Run(HWND owner, const std::wstring &caption, DWORD moreStyle) {
    owner_ = owner;
    started_ = false;
    result_ = 0;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME |
                        DS_SETFOREGROUND | moreStyle;
    RunCodeDialog(owner, style, caption.c_str(), Procedure, reinterpret_cast<LPARAM>(this));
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
    auto *dialog = reinterpret_cast<ModalDialog *>(::GetWindowLongPtrW(window, DWLP_USER));
    if (!dialog) return FALSE;
    INT_PTR result = FALSE;
    if (!ktr::Guarded(window, [&] { result = dialog->Handle(message, wParam, lParam); }) &&
        message == WM_INITDIALOG)
        ::EndDialog(window, 0); // no answer: Run returns 0
    if (message == WM_DESTROY) dialog->window_ = nullptr;
    return result;
}

INT_PTR ModalDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    if (OnMessage(message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        return Start();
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

INT_PTR ModalDialog::Start() {
    Create();
    Layout(DpiOf(window_));
    CentreOnOwner(window_, owner_);
    const HWND before = ::GetFocus();
    Started();
    // TRUE: the focus goes to the first control with a tab stop, unless Started chose one.
    const HWND chosen = ::GetFocus();
    return chosen != before && ::IsChild(window_, chosen) ? FALSE : TRUE;
}

bool ModalDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR &) {
    return false;
}

HWND ModalDialog::AddControl(const wchar_t *className, const wchar_t *text, DWORD style, int id,
                             DWORD exStyle) {
    return ktr::AddControl(window_, className, text, style, id, nullptr, exStyle);
}

void ModalDialog::SetClientSize(int width, int height, UINT dpi) const {
    SetClientPixels(window_, width, height, dpi);
}

} // namespace ktr
