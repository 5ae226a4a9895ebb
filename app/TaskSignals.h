#pragma once
// An update's signs outside its dialog, for a user who works in another window meanwhile: the
// progress on the program's taskbar button (Windows) or launcher entry (Linux), and a request for
// attention when the update ends while the program is in the background. What shows when is
// decided here, once; each toolkit's side only draws it (the two views below). Standard C++ only.

namespace ktr::app {

enum class TaskState {
    None,          // nothing shows
    Indeterminate, // the update runs, no data flows yet (the probe)
    Normal,        // the data phase, a fraction done
    Error,         // the update failed: shown until its dialog closes
};

class TaskProgressView {
public:
    virtual ~TaskProgressView() = default;
    // `fraction` (0..1) counts for Normal and Error.
    virtual void ShowTaskProgress(TaskState state, double fraction) = 0;
};

class AttentionView {
public:
    virtual ~AttentionView() = default;
    // One of the program's windows is the active one.
    virtual bool ProgramActive() const = 0;
    // The program's window asks for the user's attention until the user comes back to it.
    virtual void RequestAttention() = 0;
};

// One update's signs, told by its dialog's presenter. Either view may be missing; both must
// outlive this object.
class TaskSignals {
public:
    TaskSignals() = default;
    ~TaskSignals();
    TaskSignals(const TaskSignals &) = delete;
    TaskSignals &operator=(const TaskSignals &) = delete;

    void SetViews(TaskProgressView *progress, AttentionView *attention) {
        progress_ = progress;
        attention_ = attention;
    }
    // The update has started: the probe runs.
    void Started();
    // The data phase: the dialog's bar stands at `fraction`. Told on in whole percents.
    void DataProgress(double fraction);
    // The outcome is known, just before its box shows (a failure, or completed). Once: later
    // calls change nothing.
    void Ended(bool failed);
    // The dialog closes: nothing shows any more. Closing before the end (Cancel, a session's
    // end, a signal) is the update's end too.
    void Closed();

private:
    void Show(TaskState state, double fraction);

    TaskProgressView *progress_ = nullptr;
    AttentionView *attention_ = nullptr;
    TaskState state_ = TaskState::None;
    int percent_ = -1; // last told in Normal
    bool started_ = false, ended_ = false;
};

} // namespace ktr::app
