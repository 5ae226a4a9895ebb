/*
 * Shows an update's progress on the main window's taskbar button through ITaskbarList3 and asks
 * for attention by flashing it. The constructor adds a reference to a given taskbar list or makes
 * the shell's own. Without a window or a list, the progress calls do nothing. RequestAttention
 * marks the flash, so UserCameBack sends a stop only when a flash was asked for.
 */
#include "app/win32/TaskbarButton.h"

#include <cmath>

namespace ktr::app::win32 {
namespace {

// Progress goes to the shell as a count out of 1000: a fraction of 0.4567 becomes lround(456.7) =
// 457 of 1000.
constexpr ULONGLONG kTotal = 1000;

// None, and any value not listed, clears the bar.
TBPFLAG FlagOf(TaskState state) {
    switch (state) {
    case TaskState::Indeterminate:
        return TBPF_INDETERMINATE;
    case TaskState::Normal:
        return TBPF_NORMAL;
    case TaskState::Error:
        return TBPF_ERROR;
    case TaskState::None:
        break;
    }
    return TBPF_NOPROGRESS;
}

// Returns an initialised list or null; a list whose HrInit fails is released.
ITaskbarList3 *ShellTaskbar() {
    ITaskbarList3 *taskbar = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskbarList3, reinterpret_cast<void **>(&taskbar))))
        return nullptr;
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return nullptr;
    }
    return taskbar;
}

} // namespace

TaskbarButton::TaskbarButton(HWND window, ITaskbarList3 *taskbar, WindowCalls calls)
    : window_(window), calls_(calls) {
    // With a null window taskbar_ stays null, so ShowTaskProgress returns at once.
    if (!window_) return;
    if (taskbar) {
        // The caller keeps its own reference; the one taken here is released in the destructor.
        taskbar->AddRef();
        taskbar_ = taskbar;
    } else {
        taskbar_ = ShellTaskbar();
    }
}

TaskbarButton::~TaskbarButton() {
    if (taskbar_) taskbar_->Release();
}

// The state first: a value set before it would show a normal bar for a moment on the way to red.
void TaskbarButton::ShowTaskProgress(TaskState state, double fraction) {
    if (!taskbar_) return;
    taskbar_->SetProgressState(window_, FlagOf(state));
    // Only Normal and Error carry a value; indeterminate and no progress take none.
    if (state == TaskState::Normal || state == TaskState::Error)
        taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(std::lround(fraction * kTotal)),
                                   kTotal);
}

bool TaskbarButton::ProgramActive() const {
    const HWND foreground = calls_.foregroundWindow();
    DWORD process = 0;
    // The foreground window may belong to another process; the process that owns its thread
    // decides.
    return foreground && ::GetWindowThreadProcessId(foreground, &process) &&
           process == ::GetCurrentProcessId();
}

void TaskbarButton::RequestAttention() {
    if (!window_) return;
    // FLASHW_TIMERNOFG flashes until the window comes to the foreground; a count and rate of 0
    // take the system's defaults.
    FLASHWINFO flash{sizeof flash, window_, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    calls_.flashWindowEx(&flash);
    flashing_ = true;
}

void TaskbarButton::UserCameBack() {
    // Activations with no flash asked for send nothing.
    if (!flashing_) return;
    flashing_ = false;
    FLASHWINFO stop{sizeof stop, window_, FLASHW_STOP, 0, 0};
    calls_.flashWindowEx(&stop);
}

} // namespace ktr::app::win32
