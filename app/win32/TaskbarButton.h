#pragma once
// The program's taskbar button as an update's signs outside its dialog (app/TaskSignals.h): the
// bar through the shell's ITaskbarList3, attention by FlashWindowEx. The button is the main
// window's: the dialogs over it are owned windows, which have none of their own.
#include <windows.h>

#include <shobjidl.h>

#include "app/TaskSignals.h"

namespace ktr::app::win32 {

// The system's calls that tests put their own in place of.
struct WindowCalls {
    decltype(&::FlashWindowEx) flashWindowEx = ::FlashWindowEx;
    decltype(&::GetForegroundWindow) foregroundWindow = ::GetForegroundWindow;
};

class TaskbarButton final : public TaskProgressView, public AttentionView {
public:
    // `window`: the one with the button. `taskbar` null: the shell's, made here (COM must be
    // initialised on this thread); a system without one shows no bar.
    explicit TaskbarButton(HWND window, ITaskbarList3 *taskbar = nullptr, WindowCalls calls = {});
    ~TaskbarButton() override;
    TaskbarButton(const TaskbarButton &) = delete;
    TaskbarButton &operator=(const TaskbarButton &) = delete;

    void ShowTaskProgress(TaskState state, double fraction) override;
    // A window of this process is the foreground window.
    bool ProgramActive() const override;
    // The button and the caption flash until the window comes to the foreground.
    void RequestAttention() override;
    // The program became the active one (WM_ACTIVATEAPP): a flash asked for stops, though the
    // foreground window may be a dialog over the flashing one.
    void UserCameBack();

private:
    const HWND window_;
    ITaskbarList3 *taskbar_ = nullptr; // a reference of ours
    const WindowCalls calls_;
    bool flashing_ = false;
};

} // namespace ktr::app::win32
