#include "app/UpdatePresenter.h"

#include <cmath>

#include "base/PathText.h"
#include "comm/CommX.h"
#include "update/Messages.h"

namespace ktr::app {
namespace {

// How long closing waits for a cancelled worker before it lets the window run again and retries.
constexpr std::uint32_t kLeaveWaitMs = 300;
// How long a session's end waits for the worker (the system allows about five seconds).
constexpr std::uint32_t kSessionEndWaitMs = 3000;

} // namespace

UpdatePresenter::UpdatePresenter(UpdateDialogView &view, update::Family family, MainState &state,
                                 Clock &clock)
    : view_(view), state_(state), clock_(clock), firmwareFile_(PathFromShown(state.FirmwarePath)),
      modelName_(state.ModelName), portNo_(state.PortNo),
      progress_(update::TransferProgress::ForFile(firmwareFile_, family, modelName_)) {}

UpdateDialogLook UpdatePresenter::LookOf(update::Family family) {
    return {.maximizeBox = family == update::Family::F880};
}

bool UpdatePresenter::Shown() {
    if (startRequested_) return false;
    startRequested_ = true;
    return true;
}

void UpdatePresenter::StartUpdate() {
    if (closing_) return;
    update::UpdateRequest request;
    request.firmwarePath = firmwareFile_;
    request.modelName = modelName_;
    request.portNo = portNo_;
    request.bitRate = [&state = state_] { return state.BitRate.load(); };
    try {
        run_->StartUpdate(request);
        state_.Update = run_;
    } catch (const comm::ECommError &e) {
        outside_.Ended(true);
        // The component's message, and what the user can do about it on this system.
        view_.ShowBox(BoxType::Exception, ExceptionText(e.MessageWithHint()));
        return;
    }
    outside_.Started();
}

UpdatePresenter::~UpdatePresenter() {
    if (state_.Update == run_) state_.Update = nullptr;
}

bool UpdatePresenter::MayClose() const {
    return !run_->WorkerRunning();
}

bool MayEndSession(const MainState &state) {
    return !state.Update || !state.Update->WorkerRunning();
}

void AnswerSessionEnd(const MainState &state, SessionEndQuery &query) {
    if (!MayEndSession(state) && query.MayRefuse()) query.Refuse();
}

void UpdatePresenter::CloseRequested(bool accepted) {
    if (leaving_) return; // already waiting for the worker to leave
    closing_ = true;
    outside_.Closed();
    view_.StopCloseTimer();
    pendingAccepted_ = accepted;
    // Stops a running worker (nothing is sent to the scanner); one that has ended is only joined.
    if (!run_->Cancel(kLeaveWaitMs)) {
        view_.DisableCancel();
        leaving_ = true;
        view_.StartLeaveTimer();
        return;
    }
    LeaveWhenWorkerEnded();
}

void UpdatePresenter::SessionEnding() {
    CloseRequested(false);
    if (!run_->Cancel(kSessionEndWaitMs)) return;
    run_->ClosePort();
    if (leaving_) LeaveWhenWorkerEnded();
}

void UpdatePresenter::LeaveTimerTimer() {
    LeaveWhenWorkerEnded();
}

void UpdatePresenter::LeaveWhenWorkerEnded() {
    if (!run_->Cancel(0)) return;
    leaving_ = false;
    view_.StopLeaveTimer();
    view_.SetBlinking(false);
    view_.Finish(pendingAccepted_);
}

void UpdatePresenter::ArmCloseTimer() {
    if (!closing_) view_.StartCloseTimer();
}

// A position outside the range is ignored, and a range that leaves the position outside resets
// it, as a progress bar does.
void UpdatePresenter::SetProgressRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    if (position_ < minimum - 1 || position_ > maximum) position_ = minimum - 1;
    view_.ShowProgressRange(minimum, maximum);
    phaseStart_ = clock_.now_ms();
    ShowStatus();
    ShowDataProgress();
}

// The session hands over at most about 20 positions a second: the status line follows each.
void UpdatePresenter::SetProgressPosition(int position) {
    const bool outside = position < minimum_ || position > maximum_;
    if (!outside || (minimum_ == 0 && maximum_ == 0)) position_ = position;
    view_.ShowProgressPosition(position);
    ShowStatus();
    ShowDataProgress();
}

// Outside the dialog, the bar as the dialog shows it.
void UpdatePresenter::ShowDataProgress() {
    const int span = maximum_ - minimum_;
    outside_.DataProgress(span > 0 ? static_cast<double>(position_ - minimum_) / span : 0.0);
}

void UpdatePresenter::ShowErrorBox(const std::string &text) {
    outside_.Ended(true);
    view_.ShowBox(BoxType::Error, text);
}

void UpdatePresenter::ShowInfoBox(const std::string &text) {
    outside_.Ended(false);
    view_.ShowBox(BoxType::Information, text);
}

void UpdatePresenter::ShowStatus() {
    const double elapsed = (clock_.now_ms() - phaseStart_) / 1000.0;
    const auto f = progress_.At(position_, maximum_, elapsed, inFlight_);
    std::string text = std::to_string(f.percent) + "%";
    if (f.bytesPerSecond > 0)
        text += "   " + std::to_string(std::llround(f.bytesPerSecond)) + " B/s";
    if (f.secondsLeft >= 0) text += "   " + update::MinutesSeconds(f.secondsLeft) + " left";
    if (notAwake_) text += "   (" + std::string(update::msg::kNotKeptAwake) + ")";
    view_.SetStatusText(text);
}

void UpdatePresenter::AwakeNotHeld(const std::string &) {
    notAwake_ = true;
    ShowStatus();
}

} // namespace ktr::app
