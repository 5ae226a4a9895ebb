/*
 * Builds an update dialog's working half: the presenter, then the session that reports to it, with
 * any empty factory in the options replaced by the system's serial ports or its awake hold, and
 * then hands the presenter its run, task views and record place.
 */
#include "app/UpdateController.h"

#include <utility>

namespace ktr::app {

UpdateController::UpdateController(UpdateDialogView &view, update::Family family, MainState &state,
                                   comm::Dispatcher &owner, Clock &clock,
                                   UpdateControllerOptions options)
    : presenter_(view, family, state, clock),
      session_(family, owner, presenter_, clock,
               options.makePort ? std::move(options.makePort)
                                : comm::PortFactory(comm::MakeSystemSerialPort),
               options.makeHold ? std::move(options.makeHold)
                                : update::AwakeHoldFactory(update::HoldSystemAwake)) {
    // By now run_ exists, built after session_ as declared, and the presenter must have it before
    // the dialog is shown.
    presenter_.SetRun(run_);
    presenter_.SetTaskViews(options.taskProgress, options.attention);
    presenter_.SetRecordPlace(std::move(options.recordPlace));
    session_.SetEndListener(options.endListener);
}

} // namespace ktr::app
