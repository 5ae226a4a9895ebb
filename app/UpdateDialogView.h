#pragma once
// What an update dialog shows and runs for its presenter (UpdatePresenter). Each toolkit's
// dialog implements it and forwards Cancel, close requests and its timers to the presenter.
#include <string>

#include "app/Boxes.h"

namespace ktr::app {

class UpdateDialogView {
public:
    virtual ~UpdateDialogView() = default;

    // ProgressBar1 and the status line below it.
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetStatusText(const std::string &text) = 0;
    // Timer1: while it runs, Label1 "Updating firmware...." shows and hides every 500 ms.
    virtual void SetBlinkTimer(bool enabled) = 0;
    virtual void HideLabel1() = 0;
    virtual void Beep() = 0;
    // Timer2: 300 ms after it starts the view calls Timer2Timer.
    virtual void StartCloseTimer() = 0;
    virtual void StopCloseTimer() = 0;
    // The leave timer: while it runs, the view calls LeaveTimerTimer every 20 ms or so.
    virtual void StartLeaveTimer() = 0;
    virtual void StopLeaveTimer() = 0;
    virtual void DisableCancel() = 0;
    // A modal box with OK alone, titled for its type; returns once it is answered.
    virtual void ShowBox(BoxType type, const std::string &text) = 0;
    // Ends the dialog's modal run (OK: true).
    virtual void Finish(bool accepted) = 0;
};

} // namespace ktr::app
