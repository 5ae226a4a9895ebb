// The taskbar button as an update's signs outside its dialog: the shell's taskbar list and the
// flash through fakes (Wine's taskbar accepts every call and shows nothing), and the shell's own
// list made and fed without a fault.
#include <windows.h>

#include <shobjidl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/TaskbarButton.h"

namespace ktr::app::win32 {
namespace {

// The shell's taskbar list as the calls it was given: "state 2", "value 400/1000".
class FakeTaskbar final : public ITaskbarList3 {
public:
    std::vector<std::string> calls;
    std::vector<HWND> windows;
    ULONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return Called("init", nullptr); }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND window, ULONGLONG done,
                                               ULONGLONG total) override {
        return Called("value " + std::to_string(done) + "/" + std::to_string(total), window);
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND window, TBPFLAG flags) override {
        return Called("state " + std::to_string(flags), window);
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT *) override { return E_NOTIMPL; }

private:
    HRESULT Called(std::string call, HWND window) {
        calls.push_back(std::move(call));
        windows.push_back(window);
        return S_OK;
    }
};

// The flashes asked for, and the foreground window the system reports.
std::vector<FLASHWINFO> flashes;
HWND foreground = nullptr;
BOOL WINAPI FakeFlash(PFLASHWINFO info) {
    flashes.push_back(*info);
    return TRUE;
}
HWND WINAPI FakeForeground() {
    return foreground;
}
constexpr WindowCalls kFakeCalls{FakeFlash, FakeForeground};

// A top-level window of this process, as the main window is.
struct Window {
    Window()
        : handle(::CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                   nullptr, nullptr, nullptr, nullptr)) {}
    ~Window() { ::DestroyWindow(handle); }
    HWND handle;
};

TEST(TaskbarButton, EachStateOnTheButtonOfTheWindowGiven) {
    const struct {
        TaskState state;
        double fraction;
        std::vector<std::string> calls;
    } cases[] = {
        {TaskState::Indeterminate, 0, {"state 1"}},
        {TaskState::Normal, 0.4, {"state 2", "value 400/1000"}},
        {TaskState::Normal, 1, {"state 2", "value 1000/1000"}},
        // An error shows its bar: red, at the value given.
        {TaskState::Error, 1, {"state 4", "value 1000/1000"}},
        {TaskState::None, 0, {"state 0"}},
    };
    Window main;
    ASSERT_TRUE(main.handle);
    FakeTaskbar shell;
    {
        TaskbarButton button(main.handle, &shell, kFakeCalls);
        EXPECT_EQ(shell.references, 2u);
        for (const auto &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.state));
            shell.calls.clear();
            shell.windows.clear();
            button.ShowTaskProgress(c.state, c.fraction);
            EXPECT_EQ(shell.calls, c.calls);
            for (HWND window : shell.windows)
                EXPECT_EQ(window, main.handle);
        }
    }
    EXPECT_EQ(shell.references, 1u) << "the button kept a reference";

    // No window: no button to show it on.
    flashes.clear();
    TaskbarButton none(nullptr, &shell, kFakeCalls);
    shell.calls.clear();
    none.ShowTaskProgress(TaskState::Normal, 0.5);
    none.RequestAttention();
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(flashes.empty());
}

// Active while a window of this process is in the foreground; the flash lasts until the window
// comes to the foreground, and stops when the program becomes the active one again (its dialog
// may be the foreground window, not the flashing one).
TEST(TaskbarButton, AttentionFlashesTheButtonUntilTheUserComesBack) {
    Window main;
    FakeTaskbar shell;
    TaskbarButton button(main.handle, &shell, kFakeCalls);
    flashes.clear();

    foreground = main.handle;
    EXPECT_TRUE(button.ProgramActive());
    foreground = nullptr; // another program's, or none
    EXPECT_FALSE(button.ProgramActive());

    button.UserCameBack();
    EXPECT_TRUE(flashes.empty()) << "stopped a flash never asked for";
    button.RequestAttention();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0].cbSize, sizeof(FLASHWINFO));
    EXPECT_EQ(flashes[0].hwnd, main.handle);
    EXPECT_EQ(flashes[0].dwFlags, DWORD{FLASHW_ALL | FLASHW_TIMERNOFG});
    button.UserCameBack();
    button.UserCameBack();
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[1].hwnd, main.handle);
    EXPECT_EQ(flashes[1].dwFlags, DWORD{FLASHW_STOP});
    EXPECT_TRUE(shell.calls.empty());
}

// The system's own taskbar list and calls, as the program makes them.
TEST(TaskbarButton, TheShellsOwnTaskbarTakesEveryState) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        Window main;
        TaskbarButton button(main.handle);
        for (TaskState state :
             {TaskState::Indeterminate, TaskState::Normal, TaskState::Error, TaskState::None})
            button.ShowTaskProgress(state, 0.5);
        (void)button.ProgramActive();
        button.RequestAttention();
        button.UserCameBack();
    }
    ::CoUninitialize();
}

} // namespace
} // namespace ktr::app::win32
