// The program's boxes and dialogs when they are answered, when they go without an answer and
// when the system cannot show them: only the OK button (or Enter) is ever OK.
#include <windows.h>

#include <functional>

#include <gtest/gtest.h>

#include "app/win32/AboutBox.h"
#include "app/win32/Box.h"
#include "app/win32/ComPortForm.h"
#include "app/win32/ModalDialog.h"
#include "tests/app/RefusedWindows.h"

namespace ktr::app::win32 {
namespace {

using test::RefusedWindows;

// Acts on the box that this thread shows next, from inside its modal loop.
class NextBox {
public:
    explicit NextBox(std::function<void(HWND box)> act) {
        act_ = std::move(act);
        timer_ = ::SetTimer(nullptr, 0, 20, Tick);
    }
    ~NextBox() {
        ::KillTimer(nullptr, timer_);
        act_ = nullptr;
    }
    NextBox(const NextBox &) = delete;
    NextBox &operator=(const NextBox &) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM found) {
                wchar_t name[16] = {};
                ::GetClassNameW(window, name, 16);
                if (std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
                *reinterpret_cast<HWND *>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (box && act_) {
            auto act = std::move(act_);
            act_ = nullptr;
            act(box);
        }
    }
    static inline std::function<void(HWND)> act_;
    UINT_PTR timer_;
};

// A top-level window to own the boxes.
HWND MakeOwner() {
    return ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                             200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Whatever the ended loop left behind (a WM_QUIT) does not reach the next test.
void DropQuit() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST(Box, AnswersAreTheButtonsEscapeAndTheCloseButtonAndNothingElseIsOk) {
    enum class Act { OkButton, Escape, CloseButton, OwnerDestroyed, Quit };
    const struct {
        BoxButtons buttons;
        Act act;
        BoxAnswer want;
    } cases[] = {
        {BoxButtons::OkCancel, Act::OkButton, BoxAnswer::Ok},
        {BoxButtons::OkCancel, Act::Escape, BoxAnswer::Cancel},
        {BoxButtons::OkCancel, Act::CloseButton, BoxAnswer::Cancel},
        {BoxButtons::Ok, Act::Escape, BoxAnswer::Ok},
        {BoxButtons::Ok, Act::CloseButton, BoxAnswer::Closed},
        // Gone without an answer: its owner was destroyed, or its loop met the program's end.
        {BoxButtons::OkCancel, Act::OwnerDestroyed, BoxAnswer::Closed},
        {BoxButtons::OkCancel, Act::Quit, BoxAnswer::Closed},
        {BoxButtons::Ok, Act::Quit, BoxAnswer::Closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act) * 10 + static_cast<int>(c.buttons));
        HWND owner = MakeOwner();
        ASSERT_TRUE(owner);
        NextBox next([&](HWND box) {
            switch (c.act) {
            case Act::OkButton:
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                break;
            case Act::Escape: // what the dialog manager makes of Escape
                ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
                break;
            case Act::CloseButton:
                ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case Act::OwnerDestroyed:
                ::DestroyWindow(owner);
                break;
            case Act::Quit:
                ::PostQuitMessage(0);
                break;
            }
        });
        EXPECT_EQ(
            ShowBox(owner, BoxType::Information, c.buttons, "Press \"OK\" to start updating."),
            c.want);
        DropQuit();
        if (::IsWindow(owner)) ::DestroyWindow(owner);
    }
}

// No window at all: the box answers Closed, and a dialog says it could not be shown, by name,
// rather than report that it was left.
TEST(ModalDialog, OneThatTheSystemCannotShowIsNeverAnswered) {
    RefusedWindows refused;
    ASSERT_TRUE(refused.Active());
    EXPECT_EQ(ShowBox(nullptr, BoxType::Information, BoxButtons::OkCancel, "Press OK"),
              BoxAnswer::Closed);
    EXPECT_EQ(ShowBox(nullptr, BoxType::Custom, BoxButtons::Ok, "Welcome"), BoxAnswer::Closed);

    MainState state;
    TComPortForm comPort(state, comm::MakeSystemSerialPort, nullptr);
    try {
        comPort.Run(nullptr);
        ADD_FAILURE() << "the COM port dialog reported an answer";
    } catch (const DialogNotShown &e) {
        EXPECT_NE(std::string(e.what()).find("\"COM Port\" could not be shown"), std::string::npos)
            << e.what();
    }
    TAboutBox about("1.5.2.0");
    EXPECT_THROW(about.ShowModal(nullptr), DialogNotShown);
}

} // namespace
} // namespace ktr::app::win32
