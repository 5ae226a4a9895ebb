// The program's boxes and dialogs when they are answered, when they go without an answer and
// when the system cannot show them: only the OK button (or Enter) is ever OK.
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/AboutBox.h"
#include "app/win32/Box.h"
#include "app/win32/ComPortForm.h"
#include "app/win32/ExceptionBox.h"
#include "app/win32/Resources.h"
#include "app/win32/WideText.h"
#include "base/win32/ModalDialog.h"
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

// A dialog whose one hook throws; the others let a script of posted messages run, and End as
// usual: OK for IDOK, Cancel for IDCANCEL and the close button.
enum class Hook { Create, Layout, Started, Command, Close, Message, None };

class ThrowingDialog final : public ModalDialog {
public:
    ThrowingDialog(Hook hook, bool foreign) : hook_(hook), foreign_(foreign) {}

private:
    void Throw(Hook hook) const {
        if (hook != hook_) return;
        if (foreign_) throw 42;
        throw std::runtime_error("hook failed");
    }
    void Create() override {
        Throw(Hook::Create);
        AddControl(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    }
    void Layout(UINT dpi) override {
        Throw(Hook::Layout);
        SetClientSize(200, 100, dpi);
    }
    void Started() override {
        Throw(Hook::Started);
        // The failing act first, then one that ends the dialog whatever failed.
        switch (hook_) {
        case Hook::Command:
            ::PostMessageW(Window(), WM_COMMAND, IDOK, 0);
            ::PostMessageW(Window(), WM_CLOSE, 0, 0);
            break;
        case Hook::Close:
            ::PostMessageW(Window(), WM_CLOSE, 0, 0);
            ::PostMessageW(Window(), WM_COMMAND, IDCANCEL, 0);
            break;
        default:
            ::PostMessageW(Window(), WM_APP, 0, 0);
            ::PostMessageW(Window(), WM_CLOSE, 0, 0);
            break;
        }
    }
    void OnCommand(int id, int) override {
        if (id != IDOK && id != IDCANCEL) return;
        if (id == IDOK) Throw(Hook::Command);
        End(id);
    }
    void OnClose() override {
        Throw(Hook::Close);
        End(IDCANCEL);
    }
    bool OnMessage(UINT message, WPARAM, LPARAM, INT_PTR &) override {
        if (message == WM_APP) Throw(Hook::Message);
        return false;
    }

    Hook hook_;
    bool foreign_;
};

struct Reported {
    HWND owner;
    std::string what;
};
std::vector<Reported> reported;

void Record(HWND owner, const std::string &what) {
    reported.push_back({owner, what});
}

TEST(ModalDialog, WhatAHookThrowsIsReportedOverTheDialogAndNeverAnswersOk) {
    const struct {
        Hook hook;
        bool foreign; // no std::exception
        INT_PTR want; // 0: ended without an answer
    } cases[] = {
        {Hook::Create, false, 0},         {Hook::Layout, false, 0},
        {Hook::Started, true, 0},         {Hook::Command, false, IDCANCEL},
        {Hook::Command, true, IDCANCEL},  {Hook::Close, false, IDCANCEL},
        {Hook::Message, false, IDCANCEL}, {Hook::None, false, IDCANCEL},
    };
    SetFailureReport(Record);
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hook) * 10 + c.foreign);
        reported.clear();
        ThrowingDialog dialog(c.hook, c.foreign);
        EXPECT_EQ(dialog.Run(nullptr, L"Throwing"), c.want);
        if (c.hook == Hook::None) {
            EXPECT_TRUE(reported.empty());
            continue;
        }
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].what, c.foreign ? "" : "hook failed");
        EXPECT_NE(reported[0].owner, nullptr); // over the dialog
    }
    SetFailureReport(nullptr);
}

// As the program has it: the report is the exception box, which shows the text and takes OK.
TEST(ModalDialog, AFailedStartShowsTheExceptionBoxAndTheDialogEndsUnanswered) {
    SetFailureReport(ShowExceptionBox);
    std::wstring shown;
    NextBox next([&](HWND box) {
        shown = WindowText(::GetDlgItem(box, IDC_BOX_TEXT));
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ThrowingDialog dialog(Hook::Create, false);
    EXPECT_EQ(dialog.Run(nullptr, L"Throwing"), 0);
    EXPECT_NE(shown.find(L"hook failed"), std::wstring::npos) << Utf8(shown);
    SetFailureReport(nullptr);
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
