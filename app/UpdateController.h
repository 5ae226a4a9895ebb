#pragma once
// An update dialog's working half, wired the same for every toolkit: the presenter (the dialog's
// rules), the session (the port and the worker) and the run that joins them. A toolkit's dialog
// makes one with itself as the view and its own dispatcher, then only shows and forwards.
#include <cstdint>

#include "app/MainState.h"
#include "app/TaskSignals.h"
#include "app/UpdateDialogView.h"
#include "app/UpdatePresenter.h"
#include "base/Clock.h"
#include "comm/CommX.h"
#include "comm/Dispatcher.h"
#include "update/AwakeHold.h"
#include "update/Routing.h"
#include "update/UpdateSession.h"
#include "update/UpdateView.h"

namespace ktr::app {

// What a dialog puts in place of the system's parts, and where the update shows besides.
struct UpdateControllerOptions {
    comm::PortFactory makePort;        // empty: the system's serial ports
    update::AwakeHoldFactory makeHold; // empty: the system kept awake
    RecordPlace recordPlace;           // an empty folder: no record
    // Either may be null (and set later on the presenter); both must outlive the controller.
    TaskProgressView *taskProgress = nullptr;
    AttentionView *attention = nullptr;
    update::UpdateEndListener *endListener = nullptr; // told when the worker has left by itself
};

class UpdateController {
public:
    // `view`, `state`, `owner` and `clock` must outlive the controller. The owner dispatcher runs
    // on the dialog's thread: the worker's changes reach the view there.
    UpdateController(UpdateDialogView &view, update::Family family, MainState &state,
                     comm::Dispatcher &owner, Clock &clock, UpdateControllerOptions options = {});
    UpdateController(const UpdateController &) = delete;
    UpdateController &operator=(const UpdateController &) = delete;

    UpdatePresenter &Presenter() { return presenter_; }
    // How the update has ended so far (Running while the worker runs).
    update::Outcome Result() const { return session_.Result(); }

private:
    // The presenter's UpdateRun over this session.
    class SessionRun final : public UpdateRun {
    public:
        explicit SessionRun(update::UpdateSession &session) : session_(session) {}
        void StartUpdate(const update::UpdateRequest &request) override {
            session_.StartUpdate(request);
        }
        bool Cancel(std::uint32_t waitMs) override { return session_.Cancel(waitMs); }
        bool WorkerRunning() const override { return session_.WorkerRunning(); }
        void ClosePort() override { session_.CommX1().PortClose(); }
        void SetRecord(update::UpdateRecord *record) override { session_.SetRecord(record); }
        update::Outcome Result() const override { return session_.Result(); }

    private:
        update::UpdateSession &session_;
    };

    UpdatePresenter presenter_;
    update::UpdateSession session_; // after the presenter, its view: joins the worker first
    SessionRun run_{session_};
};

} // namespace ktr::app
