#pragma once
// What an update dialog shows, in the dialog's own terms. The session calls it on the owner
// (GUI) thread only, in the order in which the worker made the changes.
#include <string>

#include "update/Outcome.h"
#include "update/TransferProgress.h"

namespace ktr::update {

class UpdateView {
public:
    virtual ~UpdateView() = default;

    // ProgressBar1.
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // Comes before each position: the bytes of the lines before it that have not left the port
    // yet, so that figures in bytes count only what is on the line.
    virtual void SetProgressInFlight(long bytes) { (void)bytes; }
    // Once the worker has read the file, before the data phase: what each of its lines puts on
    // the wire, so that figures count bytes (without it, lines). The dialog reads no file for it.
    virtual void SetProgressBytes(TransferProgress bytes) { (void)bytes; }
    // The blink timer (Timer1): while enabled, Label1 "Updating firmware...." toggles every 500 ms.
    virtual void SetBlinkTimer(bool enabled) = 0;
    virtual void HideLabel1() = 0;
    // The default system beep.
    virtual void Beep() = 0;
    // The close timer (Timer2): the dialog closes 300 ms later.
    virtual void StartCloseTimer() = 0;
    // Modal boxes with the single button OK, titled "Error" and "Information"; they return
    // once the user has pressed OK.
    virtual void ShowErrorBox(const std::string &text) = 0;
    virtual void ShowInfoBox(const std::string &text) = 0;
    // The system could not be asked to stay awake (`problem`: what it said); the update goes on.
    // Told once, before the worker's first change; never a box that would stop the transfer.
    virtual void AwakeNotHeld(const std::string &problem) = 0;
};

// Told, on the owner thread, when the worker has left (not after Cancel).
class UpdateEndListener {
public:
    virtual ~UpdateEndListener() = default;
    virtual void WorkerEnded(Outcome outcome) = 0;
};

} // namespace ktr::update
