/*
 * Turns a STATIC control into a link by subclassing it. LinkProc claims Enter from the dialog
 * manager, sends the parent STN_CLICKED for Enter or Space, repaints on focus changes, and draws a
 * focus frame after the normal painting. CreateLinkLabel adds the subclass and the accessibility
 * facts, whose default action posts the same notification instead of sending it. PlaceLinkLabel
 * then sizes the label around its text, leaving a margin for the frame. The subclass removes
 * itself when the window is destroyed.
 */
#include "app/win32/LinkLabel.h"

#include <commctrl.h>
#include <oleacc.h>

#include "app/win32/Accessible.h"
#include "app/win32/WideText.h"
#include "base/win32/Dpi.h"

namespace ktr::app::win32 {
namespace {

// The id that pairs SetWindowSubclass with RemoveWindowSubclass for LinkProc.
constexpr UINT_PTR kSubclassId = 0x4C4B;
constexpr int kFocusMargin = 2; // 96-DPI pixels between the text and the label's edge

void Click(HWND label) {
    ::SendMessageW(::GetParent(label), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(label), STN_CLICKED),
                   reinterpret_cast<LPARAM>(label));
}

bool IsPressKey(WPARAM key) {
    return key == VK_RETURN || key == VK_SPACE;
}

LRESULT CALLBACK LinkProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
    switch (message) {
    case WM_GETDLGCODE: {
        // Enter is the link's, not the window's default button.
        const auto *key = reinterpret_cast<const MSG *>(lParam);
        const LRESULT code = ::DefSubclassProc(label, message, wParam, lParam);
        // lParam carries the pending message. Only a key-down of Enter adds DLGC_WANTMESSAGE, so
        // IsDialogMessage hands Enter to the label instead of pressing the default button.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
            return code | DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (!IsPressKey(wParam)) break;
        // Once per press: a held key does not open a page per repeat.
        if (!(lParam & (1 << 30))) Click(label);
        // Enter and Space are consumed even when they repeat, so the default procedure never sees
        // them.
        return 0;
    // The whole label is invalidated, so the next paint draws or erases the focus frame.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(label, nullptr, TRUE);
        break;
    case WM_PAINT: {
        const LRESULT result = ::DefSubclassProc(label, message, wParam, lParam);
        // The default painting has already validated the window, so the frame is drawn through
        // GetDC on the client area. PlaceLinkLabel left a margin there around the text.
        if (::GetFocus() == label) {
            RECT frame;
            ::GetClientRect(label, &frame);
            HDC dc = ::GetDC(label);
            ::DrawFocusRect(dc, &frame);
            ::ReleaseDC(label, dc);
        }
        return result;
    }
    // The subclass is removed on the last message the window receives.
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(label, LinkProc, kSubclassId);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(label, message, wParam, lParam);
}

} // namespace

HWND CreateLinkLabel(HWND parent, int id, const wchar_t *text) {
    // The text stands in the middle of the label, the focus frame around it.
    HWND label =
        ::CreateWindowExW(0, L"STATIC", text,
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | SS_NOTIFY | SS_NOPREFIX |
                              SS_CENTER | SS_CENTERIMAGE,
                          0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          ::GetModuleHandleW(nullptr), nullptr);
    // When the window cannot be made, nothing is subclassed or described, and the caller gets
    // null.
    if (!label) return nullptr;
    ::SetWindowSubclass(label, LinkProc, kSubclassId, 0);
    // Screen readers get a link that is focusable and named by the same text the label shows.
    AccessibleFacts facts;
    facts.name = text;
    facts.role = ROLE_SYSTEM_LINK;
    facts.state = STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE;
    facts.defaultAction = L"Press";
    // A reader's call must not wait for the page to open: the click is posted.
    facts.act = [label] {
        ::PostMessageW(::GetParent(label), WM_COMMAND,
                       MAKEWPARAM(::GetDlgCtrlID(label), STN_CLICKED),
                       reinterpret_cast<LPARAM>(label));
    };
    SetAccessibleFacts(label, std::move(facts));
    return label;
}

void PlaceLinkLabel(HWND label, HFONT font, int x, int y, UINT dpi) {
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The label's own text is measured in the font just set, so the size matches what it paints.
    const SIZE text = TextSize(label, font, WindowText(label).c_str());
    // At 144 DPI the 2-pixel margin becomes 3, so the label starts 3 pixels up and left of x, y
    // and is 6 pixels wider and taller than the text.
    const int margin = Scale(kFocusMargin, dpi);
    ::SetWindowPos(label, nullptr, x - margin, y - margin, text.cx + 2 * margin,
                   text.cy + 2 * margin, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace ktr::app::win32
