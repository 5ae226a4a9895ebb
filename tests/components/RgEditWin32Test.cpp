// The Win32 TRgEdit: right-aligned whatever style it is given, and its text drawn at the right.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "components/win32/RgEdit.h"

using ktr::components::win32::TRgEdit;

namespace {

// Lets a unique_ptr own an HWND so that DestroyWindow runs when it leaves scope, even when an
// ASSERT returns early.
struct WindowDeleter {
    void operator()(HWND window) const { ::DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

TEST(RgEditWin32, RightAlignedWhateverTheStyle) {
    // A popup STATIC window without WS_VISIBLE parents each edit control and is never shown.
    UniqueWindow parent(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr,
                                          nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(parent);
    struct Case {
        DWORD style;
        DWORD kept;
    };
    // Each row pairs the style passed in with the bits that must survive; ES_CENTER is left out of
    // the third row's kept bits because ES_RIGHT has to replace it.
    const Case cases[] = {
        {WS_TABSTOP | ES_AUTOHSCROLL, WS_TABSTOP | ES_AUTOHSCROLL},
        {ES_NUMBER | WS_BORDER, ES_NUMBER | WS_BORDER},
        {ES_CENTER | ES_READONLY, ES_READONLY},
    };
    // Pre-incremented for each case, so the three controls get ids 11, 12 and 13.
    int id = 10;
    for (const Case &c : cases) {
        TRgEdit edit(parent.get(), ++id, c.style);
        HWND h = edit.Handle();
        ASSERT_NE(h, nullptr);
        wchar_t cls[16] = {};
        ::GetClassNameW(h, cls, 16);
        EXPECT_EQ(_wcsicmp(cls, L"Edit"), 0);
        EXPECT_EQ(::GetDlgCtrlID(h), id);
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_STYLE));
        // Masking both alignment bits at once shows that ES_RIGHT is set and ES_CENTER is not.
        EXPECT_EQ(style & (ES_CENTER | ES_RIGHT), static_cast<DWORD>(ES_RIGHT))
            << std::hex << style;
        EXPECT_EQ(style & c.kept, c.kept) << std::hex << style;

        // The text starts in the right half of a wide box.
        ::SetWindowPos(h, nullptr, 0, 0, 200, 24, SWP_NOZORDER);
        ::SetWindowTextW(h, L"123");
        // The low word holds the x position of character 0; the cast to short keeps a negative x
        // negative, and more than 100 in a 200-pixel-wide box puts the text in the right half.
        const auto at = ::SendMessageW(h, EM_POSFROMCHAR, 0, 0);
        EXPECT_GT(static_cast<short>(LOWORD(at)), 100) << std::hex << style;
    }
}

} // namespace
