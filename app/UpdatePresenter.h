#pragma once
// An update dialog's rules: it copies the firmware file, the model name and the COM port from the
// main window's state when it is made, starts the update once, when first shown, and closes
// 300 ms after the worker's last box, or at once on Cancel, which stops the worker first: the
// dialog never ends while a worker runs, and a close request is refused meanwhile. The status
// line tells percent, rate and time left of the data phase. Standard C++ only; the dialog is an
// UpdateDialogView, the update an UpdateRun (an UpdateSession, which calls this presenter as its
// update::UpdateView; UpdateController wires the three).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/ComPortPresenter.h"
#include "app/MainState.h"
#include "app/SessionEndQuery.h"
#include "app/TaskSignals.h"
#include "app/UpdateDialogView.h"
#include "base/Clock.h"
#include "update/TransferProgress.h"
#include "update/UpdateSession.h"
#include "update/UpdateView.h"

namespace ktr::app {

// What the dialog needs of the update it runs.
class UpdateRun {
public:
    virtual ~UpdateRun() = default;
    // Raises comm::ECommError when the port cannot be opened.
    virtual void StartUpdate(const update::UpdateRequest &request) = 0;
    // Stops a running worker, waiting up to waitMs: true when no worker runs any more.
    virtual bool Cancel(std::uint32_t waitMs) = 0;
    virtual bool WorkerRunning() const = 0;
    // Closes the port now, once no worker runs: a session's end may not wait for the dialog to go.
    virtual void ClosePort() {}
    // Before StartUpdate: the record that hears the update's lines and boxes.
    virtual void SetRecord(update::UpdateRecord *record) { (void)record; }
    // How the worker ended, once it has.
    virtual update::Outcome Result() const { return update::Outcome::Failed; }
};

// A log-off or shut-down may go ahead: not while a worker puts firmware on the line.
bool MayEndSession(const MainState &state);

// Every window answers the system's question before a log-off or shut-down by this rule: refused
// while the worker runs, where the system lets the program refuse. Nothing ends here: the same
// question comes for a session manager's save and for a log-off that is called off later, so the
// update ends only when the program is made to quit (SessionEnding).
void AnswerSessionEnd(const MainState &state, SessionEndQuery &query);

// Where a dialog keeps the record of its update.
struct RecordPlace {
    std::filesystem::path folder; // update::RecordsFolder(); empty: no record
    PortDetailsSource details;    // what the port list says of each adapter (may be empty)
};

// What an update dialog looks like, alike in every toolkit (its timers: the constants below).
struct UpdateDialogLook {
    bool maximizeBox; // the family 880 dialog has always had one
    // Only "Cancel", clicked or pressed with Space, stops a transfer: no close button, and
    // Escape and Enter do nothing, so that a key slip cannot leave the scanner half written.
    bool closeButton = false;
    bool keysCancel = false;
};

class UpdatePresenter final : public update::UpdateView {
public:
    static constexpr int kBlinkMs = 500;     // Timer1: "Updating firmware...." shows and hides
    static constexpr int kCloseMs = 300;     // Timer2: after the worker's last box
    static constexpr int kLeaveRetryMs = 20; // the leave timer, while a cancelled worker leaves
    static UpdateDialogLook LookOf(update::Family family);

    // `state` must outlive the presenter: the family 880 worker reads its BitRate while it runs.
    UpdatePresenter(UpdateDialogView &view, update::Family family, MainState &state, Clock &clock);
    ~UpdatePresenter() override;
    UpdatePresenter(const UpdatePresenter &) = delete;
    UpdatePresenter &operator=(const UpdatePresenter &) = delete;
    // Before the dialog is shown.
    void SetRun(UpdateRun &run) { run_ = &run; }
    // Before the dialog is shown: where the update shows outside the dialog (either may be null;
    // both must outlive the presenter).
    void SetTaskViews(TaskProgressView *progress, AttentionView *attention) {
        outside_.SetViews(progress, attention);
    }
    // Before the dialog is shown: each update is recorded there (none without it).
    void SetRecordPlace(RecordPlace place) { recordPlace_ = std::move(place); }

    // The dialog is shown: true the first time, when the view starts the update from its event
    // loop (so that a box about the port shows over the dialog).
    bool Shown();
    void StartUpdate();
    // Every way of closing comes here (Cancel, Timer2, the toolkit's own): a running worker is
    // stopped and waited for first.
    void CloseRequested(bool accepted);
    // A close request from the window system (Alt+F4): refused while the worker runs.
    bool MayClose() const;
    void Timer2Timer() { CloseRequested(true); }
    void LeaveTimerTimer();
    // The system asks before a log-off or shut-down (AnswerSessionEnd).
    void SessionEndAsked(SessionEndQuery &query) const { AnswerSessionEnd(state_, query); }
    // The session really ends (the program is made to quit): the update ends as on Cancel, and
    // once the worker has left (within a few seconds) the port is closed.
    void SessionEnding();

    // update::UpdateView, from the session on the dialog's thread.
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressInFlight(long bytes) override { inFlight_ = bytes; }
    // Until the worker hands them over, the figures count lines.
    void SetProgressBytes(update::TransferProgress bytes) override { progress_ = std::move(bytes); }
    void SetBlinkTimer(bool enabled) override { view_.SetBlinkTimer(enabled); }
    void HideLabel1() override { view_.HideLabel1(); }
    void Beep() override { view_.Beep(); }
    void StartCloseTimer() override;
    // The worker's last box: a failure, or "Update was completed.". After an error the status
    // line names the update's record, under the box.
    void ShowErrorBox(const std::string &text) override;
    void ShowInfoBox(const std::string &text) override;
    // A note in the status line for the rest of the update, never a box.
    void AwakeNotHeld(const std::string &problem) override;

private:
    void LeaveWhenWorkerEnded();
    void ShowStatus();
    void ShowDataProgress();
    void BeginRecord();
    void ShowRecordPath();

    UpdateDialogView &view_;
    MainState &state_;
    Clock &clock_;
    UpdateRun *run_ = nullptr;
    // Copies made at creation.
    const std::filesystem::path firmwareFile_; // the file the state's FirmwarePath shows
    const std::string modelName_;
    const int portNo_;
    const update::Family family_;

    bool startRequested_ = false;
    bool closing_ = false;
    bool leaving_ = false; // waiting for a cancelled worker to leave
    bool pendingAccepted_ = false;
    int minimum_ = 0, maximum_ = 100, position_ = 0; // as ProgressBar1 holds them
    update::TransferProgress progress_;              // the worker's counts, once it has the file
    long inFlight_ = 0;            // bytes before the position not yet on the line
    bool notAwake_ = false;        // the system could not be kept awake
    std::uint32_t phaseStart_ = 0; // clock ms when the data phase began
    TaskSignals outside_;
    RecordPlace recordPlace_;
    std::unique_ptr<update::UpdateRecord> record_;
    bool noRecord_ = false; // the record could not be written
};

} // namespace ktr::app
