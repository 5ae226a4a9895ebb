#pragma once
// The update dialog, one class for the four families: a Win32 view over an UpdateController, whose
// presenter holds the start, the cancel and close protocol and the status line, and whose session
// owns the port and the worker. The update's progress also shows on the owner's taskbar button,
// which flashes at the end while the program is in the background.
//
// It shows the bar, the blinking label, the status line and Cancel, and forwards Cancel, its
// timers and every way of closing to the presenter. It has no close button, Escape does
// nothing, and a close request (Alt+F4) is refused while the worker runs; a log-off or shut-down
// cancels the update. The session's port is closed and its worker joined when the object is
// destroyed.
#include <windows.h>

#include <optional>
#include <string>

#include "app/MainState.h"
#include "app/UpdateController.h"
#include "app/win32/SessionEnd.h"
#include "app/win32/TaskbarButton.h"
#include "app/win32/Win32Dispatcher.h"
#include "base/Clock.h"
#include "base/win32/Dpi.h"
#include "base/win32/ModalDialog.h"
#include "comm/CommX.h"
#include "update/Routing.h"

namespace ktr::app::win32 {

class UpdateDialog final : private ModalDialog, private UpdateDialogView {
public:
    // Throws std::runtime_error when the system makes no window for the worker's messages.
    // `state` must outlive the dialog: the family 880 worker reads its BitRate while it runs.
    UpdateDialog(update::Family family, MainState &state,
                 comm::PortFactory makePort = comm::MakeSystemSerialPort);
    ~UpdateDialog() override;
    UpdateDialog(const UpdateDialog &) = delete;
    UpdateDialog &operator=(const UpdateDialog &) = delete;

    // Modal over `owner`, centred on it, from its first showing (which starts the update) until
    // it has closed. Throws DialogNotShown when the system cannot show it (nothing was sent).
    void Run(HWND owner);
    // How the update has ended so far (Running while the worker runs).
    update::Outcome Result() const { return update_.Result(); }

private:
    // ModalDialog.
    void Create() override;
    void Layout(UINT dpi) override;
    void OnCommand(int id, int code) override;
    void OnClose() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

    void Paint();
    void Timer1Timer();
    void OnTimer(UINT_PTR id);

    // UpdateDialogView.
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetStatusText(const std::string &text) override;
    void SetBlinkTimer(bool enabled) override;
    void HideLabel1() override;
    void Beep() override;
    void StartCloseTimer() override;
    void StopCloseTimer() override;
    void StartLeaveTimer() override;
    void StopLeaveTimer() override;
    void DisableCancel() override;
    void ShowBox(BoxType type, const std::string &text) override;
    void Finish(bool accepted) override;

    const update::Family family_;
    std::optional<TaskbarButton> taskbar_; // the owner's button, from Run; outlives the presenter
    SessionEndGuard sessionEnd_;
    Win32Dispatcher dispatcher_;
    UpdateController update_; // after the dispatcher: its worker posts to it until joined
    UpdatePresenter &presenter_ = update_.Presenter();

    UINT dpi_ = 96;
    Font font_;       // the dialog's (UpdateDialogLayout.h)
    Font statusFont_; // the status line's
    HWND Label1 = nullptr, Label2 = nullptr, ProgressBar1 = nullptr, StatusLine = nullptr;
    HWND Button1 = nullptr;
};

} // namespace ktr::app::win32
