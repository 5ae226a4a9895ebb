/*
 * Maps an update family to its dialog class.
 */
#include "app/qt/UpdateDialogs.h"

namespace ktr::app {

std::unique_ptr<UpdateDialog> MakeUpdateDialog(update::Family family, MainState &state,
                                               QWidget *centreOn, UpdateDialogOptions options) {
    switch (family) {
    case update::Family::F410:
        return std::make_unique<TForm410>(state, centreOn, std::move(options));
    case update::Family::F508:
        return std::make_unique<TForm508>(state, centreOn, std::move(options));
    case update::Family::F640:
        return std::make_unique<TForm640>(state, centreOn, std::move(options));
    // F880 leaves the switch, so it shares the final return, and so would any value outside the
    // four cases.
    case update::Family::F880:
        break;
    }
    return std::make_unique<TForm880>(state, centreOn, std::move(options));
}

} // namespace ktr::app
