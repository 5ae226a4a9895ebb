/*
 * ShowBox runs a BoxDialog, a ModalDialog whose Create adds the icon, text and buttons, and whose
 * Layout measures and places them for the window's DPI. OnCommand and OnClose record a BoxExit,
 * which Show turns into a BoxAnswer with AnswerOf once the modal loop ends. For as long as Show
 * runs, a CopyKeys object filters the thread's dialog messages so that Ctrl+C copies the title and
 * text. CopyKeys holds a reference to BoxDialog::window_, which stays null until Create sets it,
 * so the keys do nothing before the box exists.
 */
#include "app/win32/Box.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cstring>

#include "app/Texts.h"
#include "app/win32/Accessible.h"
#include "app/win32/Resources.h"
#include "app/win32/WideText.h"
#include "base/win32/Dpi.h"
#include "base/win32/ModalDialog.h"

namespace ktr::app::win32 {
namespace {

// 96-DPI pixels.
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;

// Custom gets no icon, so Create adds no icon control and Layout leaves no room for one.
const wchar_t *SystemIcon(BoxType type) {
    switch (type) {
    case BoxType::Information:
        return IDI_INFORMATION;
    case BoxType::Error:
        return IDI_ERROR;
    case BoxType::Exception:
        return IDI_HAND;
    case BoxType::Custom:
        break;
    }
    return nullptr;
}

// What MessageBeep plays for the type; Custom gets MB_OK, the default beep.
UINT Sound(BoxType type) {
    switch (type) {
    case BoxType::Information:
        return MB_ICONASTERISK;
    case BoxType::Error:
    case BoxType::Exception:
        return MB_ICONHAND;
    case BoxType::Custom:
        break;
    }
    return MB_OK;
}

// The system's icon drawn for this size, not a 32-pixel one stretched. The import library knows
// no LoadIconWithScaleDown, which comctl32 version 6 has.
HICON LoadSystemIcon(const wchar_t *name, int size) {
    using LoadScaled = HRESULT(WINAPI *)(HINSTANCE, PCWSTR, int, int, HICON *);
    HICON icon = nullptr;
    // The scaled loader is looked up only in an already loaded comctl32; when it is missing or
    // fails, LoadImageW loads the icon at the asked size.
    if (HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll"))
        if (auto load = reinterpret_cast<LoadScaled>(
                reinterpret_cast<void *>(::GetProcAddress(comctl, "LoadIconWithScaleDown"))))
            if (SUCCEEDED(load(nullptr, name, size, size, &icon))) return icon;
    return static_cast<HICON>(::LoadImageW(nullptr, name, IMAGE_ICON, size, size, 0));
}

// Windows' text with its line ends as the system draws them.
std::wstring WithCrLf(const std::wstring &text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone line feed gets a carriage return before it: "a\nb" becomes "a\r\nb", while
        // "a\r\nb" stays as it is because its line feed already follows a carriage return.
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

// Ctrl+C (or Ctrl+Insert) in a box puts its title and text on the clipboard, as in the system's
// boxes. The keys go to the focused button; the dialog's loop shows them to this filter first.
class CopyKeys {
public:
    // Each instance pushes itself onto a chain through previous_ and current_, so the filter
    // always serves the newest box, and the destructor puts the previous one back. When the hook
    // cannot be set, hook_ stays null and the keys simply do nothing.
    CopyKeys(HWND &box, const std::wstring &text) : box_(box), text_(text), previous_(current_) {
        current_ = this;
        hook_ = ::SetWindowsHookExW(WH_MSGFILTER, Filter, nullptr, ::GetCurrentThreadId());
    }
    ~CopyKeys() {
        if (hook_) ::UnhookWindowsHookEx(hook_);
        current_ = previous_;
    }
    CopyKeys(const CopyKeys &) = delete;
    CopyKeys &operator=(const CopyKeys &) = delete;

private:
    static LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam) {
        const auto *message = reinterpret_cast<const MSG *>(lParam);
        // Only key-downs of C or Insert in a dialog loop, with Ctrl held, aimed at the box or one
        // of its controls, are taken; returning 1 keeps the key from reaching the button.
        // Everything else goes on to the next hook.
        if (code == MSGF_DIALOGBOX && current_ && message->message == WM_KEYDOWN &&
            (message->wParam == 'C' || message->wParam == VK_INSERT) &&
            (::GetKeyState(VK_CONTROL) & 0x8000) && current_->box_ &&
            (message->hwnd == current_->box_ || ::IsChild(current_->box_, message->hwnd))) {
            current_->Copy();
            return 1;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void Copy() const {
        const std::wstring rule = L"---------------------------\r\n";
        // The result is a line of dashes, the title, another line of dashes, the text, and a last
        // line of dashes, each ending in CRLF.
        const std::wstring all = rule + WindowText(box_) + L"\r\n" + rule + text_ + L"\r\n" + rule;
        if (!::OpenClipboard(box_)) return;
        ::EmptyClipboard();
        // The size includes the terminating null that c_str supplies.
        const std::size_t bytes = (all.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::memcpy(::GlobalLock(memory), all.c_str(), bytes);
            ::GlobalUnlock(memory);
            // Once SetClipboardData succeeds, the clipboard owns the memory; only on failure is it
            // freed here.
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
        }
        ::CloseClipboard();
    }

    // Both are references to BoxDialog members, so a CopyKeys must not outlive the dialog it was
    // built for.
    HWND &box_;
    const std::wstring &text_;
    CopyKeys *previous_;
    HHOOK hook_ = nullptr;
    static inline CopyKeys *current_ = nullptr;
};

class BoxDialog final : public ModalDialog {
public:
    // The text is converted once, to UTF-16 with CRLF line ends, and the same string serves the
    // static control, the measuring and the copying.
    BoxDialog(BoxType type, BoxButtons buttons, const std::string &text)
        : type_(type), buttons_(buttons), text_(WithCrLf(Wide(text))) {}

    // A box that never showed, or went without an answer, is Closed: never OK, which could let
    // an update start that nobody confirmed. The sound of a box that never showed still tells
    // that something came up.
    BoxAnswer Show(HWND owner) {
        // Declared before Run, so the filter is in place for the whole modal loop and is removed
        // when Show returns or Run throws.
        CopyKeys copyKeys(window_, text_);
        try {
            Run(owner, Wide(BoxTitle(type_)));
            // exit_ is still Unanswered here unless Leave ran.
            return AnswerOf(buttons_, exit_);
        } catch (const DialogNotShown &) {
            ::MessageBeep(Sound(type_));
            return BoxAnswer::Closed;
        }
    }

    ~BoxDialog() override {
        if (icon_) ::DestroyIcon(icon_);
    }

private:
    void Create() override {
        // Window() first exists here, so the copy keys start working from this point on.
        window_ = Window();
        // The icon control gets the title as its accessible name, for screen readers.
        if (SystemIcon(type_)) {
            const std::wstring title = Wide(BoxTitle(type_));
            HWND icon =
                AddControl(L"STATIC", title.c_str(), SS_ICON | SS_REALSIZECONTROL, IDC_BOX_ICON);
            SetAccessibleName(icon, title, ROLE_SYSTEM_GRAPHIC);
        }
        // Without word wrap, each line shows as written; MeasureText switches the style to SS_LEFT
        // when the text must wrap.
        AddControl(L"STATIC", text_.c_str(), SS_NOPREFIX | SS_LEFTNOWORDWRAP, IDC_BOX_TEXT);
        AddControl(L"BUTTON", Wide(text::kOk).c_str(), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                   IDOK);
        // With no Cancel control, Layout's Move finds no IDCANCEL and skips it.
        if (buttons_ == BoxButtons::OkCancel)
            AddControl(L"BUTTON", Wide(text::kCancel).c_str(), BS_PUSHBUTTON | WS_TABSTOP,
                       IDCANCEL);
        ::MessageBeep(Sound(type_));
    }

    void Layout(UINT dpi) override {
        // The icon control is left out, since it shows no text.
        font_ = CreateMessageFont(dpi);
        for (int id : {IDC_BOX_TEXT, IDOK, IDCANCEL})
            if (HWND control = ::GetDlgItem(Window(), id))
                ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);

        const int margin = Scale(kMargin, dpi);
        int iconSize = 0;
        if (const wchar_t *name = SystemIcon(type_)) {
            iconSize = ::GetSystemMetricsForDpi(SM_CXICON, dpi);
            // The old icon is destroyed before a new one takes its place on a DPI change; the
            // destructor destroys the last one.
            if (icon_) ::DestroyIcon(icon_);
            icon_ = LoadSystemIcon(name, iconSize);
            ::SendMessageW(::GetDlgItem(Window(), IDC_BOX_ICON), STM_SETICON,
                           reinterpret_cast<WPARAM>(icon_), 0);
        }
        // At 96 DPI with a 32-pixel icon the text starts at 24 + 32 + 12 = 68; with no icon it
        // starts at 24.
        const int textLeft = iconSize ? 2 * margin + iconSize + margin : 2 * margin;
        // The room passed here is the left part plus the right margin, which the text may not take
        // from the screen's width.
        const SIZE text = MeasureText(dpi, textLeft + 2 * margin);
        const int buttonCount = buttons_ == BoxButtons::OkCancel ? 2 : 1;
        const int buttonsWidth =
            buttonCount * Scale(kButtonWidth, dpi) + (buttonCount - 1) * Scale(kButtonGap, dpi);
        // The box is as wide as the widest of the text row, the button row and the title. At 96
        // DPI, OK and Cancel need 75 + 6 + 75 = 156 plus 24 = 180.
        const int width = std::max({textLeft + static_cast<int>(text.cx) + 2 * margin,
                                    buttonsWidth + 2 * margin, CaptionWidth(dpi)});
        const int top = 2 * margin;
        const int bodyHeight = std::max(static_cast<int>(text.cy), iconSize);
        // The text beside a taller icon stands in the icon's middle, as in the system's boxes.
        const int textTop = top + (bodyHeight - text.cy) / 2;
        Move(IDC_BOX_ICON, 2 * margin, top, iconSize, iconSize);
        Move(IDC_BOX_TEXT, textLeft, textTop, text.cx, text.cy);
        const int buttonTop = top + bodyHeight + 2 * margin;
        // The buttons are right-aligned, one margin from the right edge.
        int x = width - margin - buttonsWidth;
        for (int id : {IDOK, IDCANCEL}) {
            Move(id, x, buttonTop, Scale(kButtonWidth, dpi), Scale(kButtonHeight, dpi));
            x += Scale(kButtonWidth, dpi) + Scale(kButtonGap, dpi);
        }
        // The client height ends one margin below the buttons.
        SetClientSize(width, buttonTop + Scale(kButtonHeight, dpi) + margin, dpi);
    }

    // Wide enough for the whole title beside the close button.
    int CaptionWidth(UINT dpi) const {
        const Font font = CreateCaptionFont(dpi);
        if (!font) return 0;
        // Returns 0 when no caption font can be made, which leaves the width to the text and the
        // buttons.
        const SIZE title = TextSize(Window(), font, WindowText(Window()).c_str());
        return title.cx + 2 * ::GetSystemMetricsForDpi(SM_CXSIZE, dpi) + Scale(kMargin, dpi);
    }

    // The text's lines as written, each on one line; a text wider than the screen is wrapped at
    // the screen's width rather than cut off.
    SIZE MeasureText(UINT dpi, int besideText) {
        HWND control = ::GetDlgItem(Window(), IDC_BOX_TEXT);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(
            ::MonitorFromWindow(Owner() ? Owner() : Window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT frame{0, 0, 0, 0};
        ::AdjustWindowRectExForDpi(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                                   WS_EX_DLGMODALFRAME, dpi);
        // The widest the text may be: the work area's width minus the frame and the room beside
        // the text.
        const int maxWidth =
            (monitor.rcWork.right - monitor.rcWork.left) - (frame.right - frame.left) - besideText;
        HDC dc = ::GetDC(control);
        const HGDIOBJ old = ::SelectObject(dc, font_.get());
        RECT area{0, 0, 0, 0};
        const UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT;
        ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &area, flags);
        // The first measure, without DT_WORDBREAK, gives the widest line; only when that is too
        // wide is the text measured again at the fixed maxWidth, so that its height grows instead.
        const bool wrap = area.right > maxWidth;
        if (wrap) {
            area = {0, 0, maxWidth, 0};
            ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &area,
                        flags | DT_WORDBREAK);
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(control, dc);
        // The style is matched to the measure, so the control wraps exactly when the measure did.
        LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE) & ~SS_TYPEMASK;
        ::SetWindowLongPtrW(control, GWL_STYLE, style | (wrap ? SS_LEFT : SS_LEFTNOWORDWRAP));
        return {area.right - area.left, area.bottom - area.top};
    }

    void Move(int id, int x, int y, int width, int height) const {
        if (HWND control = ::GetDlgItem(Window(), id))
            ::SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Escape and the Cancel button both come as IDCANCEL, and give the same answer.
    void OnCommand(int id, int) override {
        // Both ids go through Leave; any other id is ignored.
        if (id == IDOK) Leave(BoxExit::OkButton);
        if (id == IDCANCEL) Leave(BoxExit::Escape);
    }

    void OnClose() override { Leave(BoxExit::CloseButton); }

    void Leave(BoxExit exit) {
        exit_ = exit;
        // The return code of End is not used: Show reads exit_.
        End(IDOK);
    }

    BoxType type_;
    BoxButtons buttons_;
    std::wstring text_;
    Font font_;
    HICON icon_ = nullptr;
    HWND window_ = nullptr; // for the copy keys
    // Stays Unanswered unless one of OK, Escape or the close button ends the box.
    BoxExit exit_ = BoxExit::Unanswered;
};

} // namespace

// The dialog is a temporary that lives only for this call.
BoxAnswer ShowBox(HWND owner, BoxType type, BoxButtons buttons, const std::string &utf8Text) {
    return BoxDialog(type, buttons, utf8Text).Show(owner);
}

} // namespace ktr::app::win32
