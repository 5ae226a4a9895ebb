#include "app/UpdatePresenter.h"

#include <cmath>

#include "base/PathText.h"
#include "comm/CommX.h"
#include "comm/port/PortNames.h"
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
      modelName_(state.ModelName), portNo_(state.PortNo), family_(family) {}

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
    BeginRecord();
    try {
        run_->StartUpdate(request);
        state_.Update = run_;
    } catch (const comm::ECommError &e) {
        outside_.Ended(true);
        // The component's message, and what the user can do about it on this system.
        const std::string text = ExceptionText(e.MessageWithHint());
        if (record_) record_->Finish({update::Outcome::PortProblem, text, {}});
        ShowRecordPath();
        view_.ShowBox(BoxType::Exception, text);
        return;
    }
    outside_.Started();
}

// The header says what the user chose, and the adapter as the port list showed it.
void UpdatePresenter::BeginRecord() {
    if (recordPlace_.folder.empty()) return;
    update::RecordHeader header;
    header.program = "ktr_ldr " + state_.VersionText;
    header.startedBy = state_.GuidedMode ? "guided" : "manual";
    header.port = "COM" + std::to_string(portNo_);
    header.device = comm::PortDisplayName(portNo_);
    if (recordPlace_.details)
        for (const auto &details : recordPlace_.details())
            if (details.device == header.device) header.adapter = details.description;
    header.chosenRate = state_.BitRate.load();
    header.firmware = firmwareFile_;
    header.model = modelName_;
    header.family = family_;
    record_ = std::make_unique<update::UpdateRecord>(recordPlace_.folder, clock_);
    noRecord_ = !record_->Begin(header);
    run_->SetRecord(record_.get());
    if (noRecord_) ShowStatus();
}

// Replaces the figures, which an error has made moot.
void UpdatePresenter::ShowRecordPath() {
    if (!record_ || !record_->Problem().empty() || record_->Path().empty()) return;
    view_.SetStatusText(update::msg::RecordSavedAs(ShownPath(record_->Path().make_preferred())));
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
    if (record_ && state_.Update == run_) record_->Finish({run_->Result(), "", std::nullopt});
    leaving_ = false;
    view_.StopLeaveTimer();
    view_.SetBlinkTimer(false);
    view_.Finish(pendingAccepted_);
}

void UpdatePresenter::StartCloseTimer() {
    if (!closing_) view_.StartCloseTimer();
}

// A position outside the range is ignored, and a range that leaves the position outside resets
// it, as a progress bar does.
void UpdatePresenter::SetProgressRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    if (position_ < minimum - 1 || position_ > maximum) position_ = minimum - 1;
    view_.SetProgressRange(minimum, maximum);
    phaseStart_ = clock_.now_ms();
    ShowStatus();
    ShowDataProgress();
}

// The session hands over at most about 20 positions a second: the status line follows each.
void UpdatePresenter::SetProgressPosition(int position) {
    const bool outside = position < minimum_ || position > maximum_;
    if (!outside || (minimum_ == 0 && maximum_ == 0)) position_ = position;
    view_.SetProgressPosition(position);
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
    ShowRecordPath();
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
    noRecord_ = noRecord_ || (record_ && !record_->Problem().empty());
    if (noRecord_) text += "   (" + std::string(update::msg::kNoRecordKept) + ")";
    view_.SetStatusText(text);
}

void UpdatePresenter::AwakeNotHeld(const std::string &) {
    notAwake_ = true;
    ShowStatus();
}

} // namespace ktr::app
