// The download link and the pictures as the keyboard and screen readers meet them: Tab reaches
// the link, Enter and Space open it once per press as a click does, and a reader is told a
// link by its text that it can press, and pictures by their names.
#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/LinkLabel.h"
#include "app/win32/Pictures.h"

namespace ktr::app::win32 {
namespace {

constexpr int kLinkId = 302, kEditId = 304, kPictureId = 301;
constexpr wchar_t kLinkText[] = L"Click here to get scanner firmware from Corvane site.";

// A window like the main window's panel: the link, then the file box.
class LinkLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = Record;
        c.hInstance = ::GetModuleHandleW(nullptr);
        c.lpszClassName = L"KtrLinkTestParent";
        ::RegisterClassExW(&c);
        parent = ::CreateWindowExW(WS_EX_CONTROLPARENT, c.lpszClassName, L"", WS_OVERLAPPEDWINDOW,
                                   0, 0, 400, 200, nullptr, nullptr, c.hInstance, nullptr);
        ASSERT_TRUE(parent);
        link = CreateLinkLabel(parent, kLinkId, kLinkText);
        edit = ::CreateWindowExW(
            0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 40, 200, 20, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), c.hInstance, nullptr);
        ASSERT_TRUE(link && edit);
        ::ShowWindow(parent, SW_SHOW);
        ::SetForegroundWindow(parent);
        commands.clear();
    }
    void TearDown() override {
        ::DestroyWindow(parent);
        ::CoUninitialize();
    }

    // A key as the program's message loop hands it over: to the dialog manager first.
    void Key(WPARAM key, bool repeat = false) {
        MSG message{::GetFocus(), WM_KEYDOWN, key, repeat ? (1 << 30) | 1 : 1, 0, {}};
        if (!::IsDialogMessageW(parent, &message)) ::DispatchMessageW(&message);
    }
    static void Pump() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }
    // What the parent heard from its children: (id, notification).
    static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COMMAND) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    static inline std::vector<std::pair<int, int>> commands;
    std::vector<std::pair<int, int>> Clicks() const {
        std::vector<std::pair<int, int>> clicks;
        for (const auto &command : commands)
            if (command.first != kEditId) clicks.push_back(command);
        return clicks;
    }

    HWND parent = nullptr, link = nullptr, edit = nullptr;
};

// The object a screen reader gets for the window's client area.
IAccessible *ReaderObject(HWND window) {
    const LRESULT answer = ::SendMessageW(window, WM_GETOBJECT, 0, OBJID_CLIENT);
    IAccessible *object = nullptr;
    if (answer > 0)
        ::ObjectFromLresult(answer, __uuidof(IAccessible), 0, reinterpret_cast<void **>(&object));
    return object;
}

std::wstring Take(BSTR text) {
    std::wstring result = text ? text : L"";
    ::SysFreeString(text);
    return result;
}

TEST_F(LinkLabelTest, TabReachesTheLinkAndEnterOrSpaceOpensItOncePerPress) {
    ::SetFocus(edit);
    Key(VK_TAB);
    ASSERT_EQ(::GetFocus(), link);
    const std::pair<int, int> click{kLinkId, STN_CLICKED};
    Key(VK_RETURN);
    EXPECT_EQ(Clicks(), (std::vector{click})) << "Enter opens the link, not the default button";
    Key(VK_SPACE);
    Key(VK_SPACE, true); // held down: the repeats open nothing more
    Key(VK_RETURN, true);
    EXPECT_EQ(Clicks(), (std::vector{click, click}));
    Key('A');
    EXPECT_EQ(Clicks().size(), 2u);
    Key(VK_TAB);
    EXPECT_EQ(::GetFocus(), edit);
}

TEST_F(LinkLabelTest, ScreenReadersSeeALinkByItsTextThatTheyCanPress) {
    IAccessible *object = ReaderObject(link);
    ASSERT_TRUE(object);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{}, state{};
    BSTR name = nullptr, action = nullptr;
    ASSERT_EQ(object->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LINK);
    ASSERT_EQ(object->get_accName(self, &name), S_OK);
    EXPECT_EQ(Take(name), kLinkText);
    ASSERT_EQ(object->get_accState(self, &state), S_OK);
    EXPECT_EQ(state.lVal & (STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE),
              STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE);
    ASSERT_EQ(object->get_accDefaultAction(self, &action), S_OK);
    EXPECT_EQ(Take(action), L"Press");
    EXPECT_EQ(object->accDoDefaultAction(self), S_OK);
    Pump();
    EXPECT_EQ(Clicks(), (std::vector<std::pair<int, int>>{{kLinkId, STN_CLICKED}}));
    object->Release();
}

TEST_F(LinkLabelTest, ScreenReadersSeePicturesByTheirNames) {
    HWND picture = CreatePictureWindow(parent, kPictureId, Picture::Splash, L"Splash picture");
    IAccessible *object = ReaderObject(picture);
    ASSERT_TRUE(object);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    BSTR name = nullptr;
    ASSERT_EQ(object->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_GRAPHIC);
    ASSERT_EQ(object->get_accName(self, &name), S_OK);
    EXPECT_EQ(Take(name), L"Splash picture");
    object->Release();
}

} // namespace
} // namespace ktr::app::win32
