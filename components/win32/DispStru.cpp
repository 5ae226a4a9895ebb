#include "components/win32/DispStru.h"

#include "base/WideText.h"
#include "components/dbf/Messages.h"
#include "components/win32/CodeDialog.h"

namespace ktr::components::win32 {

namespace {

constexpr int kWidth = 440, kHeight = 360, kPanel = 30;
constexpr int kButtonWidth = 60, kButtonHeight = 25, kButtonTop = 2;

std::wstring MemoText(const std::vector<std::string> &lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return Wide(text);
}

UniqueFont CreateButtonFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return nullptr;
    return UniqueFont(::CreateFontIndirectW(&metrics.lfMessageFont));
}

HWND AddControl(HWND dialog, const wchar_t *className, const wchar_t *text, DWORD style, int id,
                DWORD exStyle = 0) {
    return ::CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                             dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

} // namespace

TDispStruForm::TDispStruForm(std::vector<std::string> lines) : lines_(std::move(lines)) {}

INT_PTR TDispStruForm::ShowModal(HWND owner) {
    owner_ = owner;
    const DWORD style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFOREGROUND;
    return RunCodeDialog(owner, style, Wide(dbf::msg::kStruTitle).c_str(), Procedure,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK TDispStruForm::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<TDispStruForm *>(lParam)->window_ = window;
    }
    auto *form = reinterpret_cast<TDispStruForm *>(::GetWindowLongPtrW(window, DWLP_USER));
    return form ? form->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR TDispStruForm::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Create();
        Layout(DpiOf(window_));
        CentreOnOwner(window_, owner_);
        // The focus on OK rather than in the memo, which would show its whole text selected.
        ::SetFocus(::GetDlgItem(window_, kButton1));
        return FALSE;
    case WM_DPICHANGED: {
        Layout(HIWORD(wParam));
        const auto *suggested = reinterpret_cast<const RECT *>(lParam);
        ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        // Read-only, but a memo: the window colour rather than the dialog's grey.
        if (reinterpret_cast<HWND>(lParam) != ::GetDlgItem(window_, kMemo1)) return FALSE;
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_WINDOW));
    case WM_COMMAND:
        // Enter and OK come as IDOK, Escape as IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            ::EndDialog(window_, LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        ::EndDialog(window_, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        window_ = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

void TDispStruForm::Create() {
    // No ES_WANTRETURN: Enter in the memo presses the default button, as in any dialog.
    AddControl(window_, L"EDIT", MemoText(lines_).c_str(),
               WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                   ES_AUTOHSCROLL,
               kMemo1, WS_EX_CLIENTEDGE);
    AddControl(window_, L"BUTTON", L"&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, kButton1);
}

void TDispStruForm::Layout(UINT dpi) {
    UniqueFont memoFont = CreateMemoFont(dpi), buttonFont = CreateButtonFont(dpi);
    HWND memo = ::GetDlgItem(window_, kMemo1), button = ::GetDlgItem(window_, kButton1);
    ::SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(memoFont.get()), TRUE);
    ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont.get()), TRUE);
    memoFont_ = std::move(memoFont);
    buttonFont_ = std::move(buttonFont);

    SetClientSize(window_, kWidth, kHeight, dpi);
    PlaceScaled(memo, 0, 0, kWidth, kHeight - kPanel, dpi);
    PlaceScaled(button, (kWidth - kButtonWidth) / 2, kHeight - kPanel + kButtonTop, kButtonWidth,
                kButtonHeight, dpi);
}

} // namespace ktr::components::win32
