#include "components/win32/DispStru.h"

#include "base/win32/Placement.h"
#include "base/win32/WideText.h"
#include "components/dbf/Messages.h"
#include "components/win32/MemoFont.h"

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

} // namespace

TDispStruForm::TDispStruForm(std::vector<std::string> lines) : lines_(std::move(lines)) {}

INT_PTR TDispStruForm::ShowModal(HWND owner) {
    try {
        return Run(owner, Wide(dbf::msg::kStruTitle));
    } catch (const DialogNotShown &) {
        return -1;
    }
}

void TDispStruForm::Create() {
    // No ES_WANTRETURN: Enter in the memo presses the default button, as in any dialog.
    AddControl(L"EDIT", MemoText(lines_).c_str(),
               WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                   ES_AUTOHSCROLL,
               kMemo1, WS_EX_CLIENTEDGE);
    AddControl(L"BUTTON", L"&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, kButton1);
}

void TDispStruForm::Layout(UINT dpi) {
    Font memoFont = CreateMemoFont(dpi), buttonFont = CreateMessageFont(dpi);
    HWND memo = ::GetDlgItem(Window(), kMemo1), button = ::GetDlgItem(Window(), kButton1);
    ::SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(memoFont.get()), TRUE);
    ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont.get()), TRUE);
    memoFont_ = std::move(memoFont);
    buttonFont_ = std::move(buttonFont);

    SizeDialog(Window(), kWidth, kHeight, dpi, false);
    PlaceControl(memo, {0, 0, kWidth, kHeight - kPanel}, dpi);
    PlaceControl(
        button,
        {(kWidth - kButtonWidth) / 2, kHeight - kPanel + kButtonTop, kButtonWidth, kButtonHeight},
        dpi);
}

// The focus on OK rather than in the memo, which would show its whole text selected.
void TDispStruForm::Started() {
    ::SetFocus(::GetDlgItem(Window(), kButton1));
}

// Enter and OK come as IDOK, Escape as IDCANCEL.
void TDispStruForm::OnCommand(int id, int) {
    if (id == IDOK || id == IDCANCEL) End(id);
}

bool TDispStruForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR &result) {
    // Read-only, but a memo: the window colour rather than the dialog's grey.
    if (message != WM_CTLCOLORSTATIC ||
        reinterpret_cast<HWND>(lParam) != ::GetDlgItem(Window(), kMemo1))
        return false;
    ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
    result = reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_WINDOW));
    return true;
}

} // namespace ktr::components::win32
