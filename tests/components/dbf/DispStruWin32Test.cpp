// The Win32 structure window, shown modally as a user sees it: what it shows, where, and the
// keys and buttons that close it. A thread timer reaches the window while its modal loop runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/win32/WideText.h"
#include "components/win32/DispStru.h"
#include "components/win32/MemoFont.h"

using ktr::Utf8;
using ktr::Wide;
using ktr::components::win32::ShowsInColumns;
using ktr::components::win32::TDispStruForm;

namespace {

// Result that the watchdog closes a window with; no result these tests expect equals it.
constexpr INT_PTR kNotClosed = 999;

const std::vector<std::string> kLines{
    "データベース: Z:\\ダウンロード\\RADIO.DBF",
    "レコード数: 60",
    "最終更新日: 2024/03/09",
    "No. フィールド名 型  長さ  小数",
    "  1 NAME         C     12    0",
    "** 合計 ** 48",
    "詳細:DBF_ID=83 TRANS=0 Encrypted=0 LAN=000000000000000000000000     Product=0 Driver=0",
};

// What the timer does once the window is up (shown, with the focus); the watchdog ends a window
// left open.
std::function<void(HWND)> onShown;
// Holds the dialog that Poll found, for the watchdog to close; it stays null until the window is
// up.
HWND shown = nullptr;

// Stops the enumeration at the first visible window of the standard dialog class "#32770" and
// stores that window through found.
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    if (!::IsWindowVisible(window) || std::wstring(name) != L"#32770") return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    return FALSE;
}

// Runs every 20 ms from inside the modal loop, and kills its own timer after it has acted once.
void CALLBACK Poll(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    // Up means shown and given the focus, which Wine's session may do a moment later.
    if (!dialog || !::GetFocus()) return;
    ::KillTimer(nullptr, timer);
    shown = dialog;
    onShown(dialog);
}

// Ends a window still open after 5 seconds with kNotClosed, so the test fails instead of hanging;
// if no window is up yet, it does nothing.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    if (shown) ::EndDialog(shown, kNotClosed);
}

// Thread timers without a window fire while ShowModal's loop dispatches messages, so act runs
// while the modal window is up; both timers are killed once ShowModal returns.
INT_PTR ShowThen(std::function<void(HWND)> act) {
    onShown = std::move(act);
    shown = nullptr;
    const UINT_PTR poll = ::SetTimer(nullptr, 0, 20, Poll);
    const UINT_PTR watchdog = ::SetTimer(nullptr, 0, 5000, Watchdog);
    const INT_PTR result = TDispStruForm(kLines).ShowModal();
    ::KillTimer(nullptr, poll);
    ::KillTimer(nullptr, watchdog);
    return result;
}

std::wstring TextOf(HWND window) {
    // The extra character leaves room for the terminator, and the string is then cut to the count
    // actually copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A child's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// A rectangle given at 96 DPI as the window shows it at `dpi`.
RECT Scaled(int left, int top, int right, int bottom, UINT dpi) {
    // MulDiv scales with rounding, so at 144 DPI a width of 440 becomes 660.
    auto s = [dpi](int v) { return ::MulDiv(v, static_cast<int>(dpi), 96); };
    return {s(left), s(top), s(right), s(bottom)};
}

void ExpectRect(const RECT &got, const RECT &want, const char *what) {
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST(DispStruWin32, ShowsTheListing) {
    const INT_PTR result = ShowThen([](HWND dialog) {
        EXPECT_EQ(Utf8(TextOf(dialog)), "DBFファイルの構造");
        const UINT dpi = ::GetDpiForWindow(dialog);
        RECT client;
        ::GetClientRect(dialog, &client);
        ExpectRect(client, Scaled(0, 0, 440, 360, dpi), "client area");

        HWND memo = ::GetDlgItem(dialog, TDispStruForm::kMemo1);
        ASSERT_NE(memo, nullptr);
        std::string joined;
        for (const auto &line : kLines)
            joined += (joined.empty() ? "" : "\r\n") + line;
        EXPECT_EQ(Utf8(TextOf(memo)), joined);
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(memo, GWL_STYLE));
        EXPECT_TRUE(style & ES_MULTILINE);
        EXPECT_TRUE(style & ES_READONLY);
        ExpectRect(PlaceOf(memo), Scaled(0, 0, 440, 330, dpi), "memo");
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(memo, WM_GETFONT, 0, 0));
        // Each line must fit its character columns in the memo's font.
        for (const auto &line : kLines)
            EXPECT_TRUE(ShowsInColumns(font, Wide(line))) << "the memo's font garbles " << line;

        HWND button = ::GetDlgItem(dialog, TDispStruForm::kButton1);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Utf8(TextOf(button)), "&OK");
        // 60 x 25, centred on the 30-pixel strip under the memo.
        ExpectRect(PlaceOf(button), Scaled(190, 332, 250, 357, dpi), "button");
        // The dialog's default push button is IDOK.
        EXPECT_EQ(::SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        EXPECT_EQ(::GetFocus(), button);
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // The WM_COMMAND for IDOK, posted from inside the timer, closes the dialog with IDOK.
    EXPECT_EQ(result, IDOK);
}

TEST(DispStruWin32, KeysAndButtonsCloseIt) {
    enum Focus { kOnButton, kInMemo };
    struct Case {
        const char *what;
        Focus focus;
        UINT message;
        WPARAM key;
        INT_PTR result;
    };
    const Case cases[] = {
        {"Enter", kOnButton, WM_KEYDOWN, VK_RETURN, IDOK},
        {"Escape", kOnButton, WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
        {"Enter in the memo", kInMemo, WM_KEYDOWN, VK_RETURN, IDOK},
        {"Escape in the memo", kInMemo, WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
        {"OK clicked", kOnButton, BM_CLICK, 0, IDOK},
        {"the close button", kOnButton, WM_SYSCOMMAND, SC_CLOSE, IDCANCEL},
    };
    for (const Case &c : cases) {
        // SC_CLOSE is posted to the dialog itself, keys and BM_CLICK to the focused control, with
        // lParam 1 serving as the key's repeat count.
        const INT_PTR result = ShowThen([&c](HWND dialog) {
            HWND target = ::GetDlgItem(dialog, c.focus == kInMemo ? TDispStruForm::kMemo1
                                                                  : TDispStruForm::kButton1);
            // With lParam TRUE, WM_NEXTDLGCTL takes wParam as the handle of the control to focus.
            if (c.focus == kInMemo) ::SendMessageW(dialog, WM_NEXTDLGCTL, WPARAM(target), TRUE);
            // A failed ASSERT returns only from the lambda, so nothing is posted; the watchdog
            // then ends the dialog with kNotClosed, and the result check below fails too.
            ASSERT_EQ(::GetFocus(), target) << c.what;
            ::PostMessageW(c.message == WM_SYSCOMMAND ? dialog : target, c.message, c.key, 1);
        });
        // Enter and OK close the dialog with IDOK, while Escape and the close button give
        // IDCANCEL, whether the focus is on the button or in the memo.
        EXPECT_EQ(result, c.result) << c.what;
    }
}

} // namespace
