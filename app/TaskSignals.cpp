#include "app/TaskSignals.h"

#include <algorithm>
#include <cmath>

namespace ktr::app {

TaskSignals::~TaskSignals() {
    // A dialog destroyed without closing leaves no bar behind.
    Show(TaskState::None, 0);
}

void TaskSignals::Started() {
    if (ended_) return;
    started_ = true;
    Show(TaskState::Indeterminate, 0);
}

// The session hands over up to 20 positions a second; a whole percent is as fine as a taskbar
// button or a dock can show, and keeps the desktop's bus quiet.
void TaskSignals::DataProgress(double fraction) {
    if (ended_) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int percent = static_cast<int>(std::floor(fraction * 100));
    if (state_ == TaskState::Normal && percent == percent_) return;
    percent_ = percent;
    Show(TaskState::Normal, percent / 100.0);
}

// An error shows as a full bar: a failure in the probe would otherwise be a bar of no length.
void TaskSignals::Ended(bool failed) {
    if (ended_) return;
    ended_ = true;
    if (failed)
        Show(TaskState::Error, 1);
    else
        Show(TaskState::None, 0);
    if (attention_ && !attention_->ProgramActive()) attention_->RequestAttention();
}

void TaskSignals::Closed() {
    if (started_) Ended(false);
    Show(TaskState::None, 0);
}

void TaskSignals::Show(TaskState state, double fraction) {
    if (state == state_ && state != TaskState::Normal) return;
    state_ = state;
    if (progress_) progress_->ShowTaskProgress(state, fraction);
}

} // namespace ktr::app
