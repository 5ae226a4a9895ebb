#pragma once
// The four families' update dialogs, and the one call the main window makes:
//   auto dialog = MakeUpdateDialog(route.family, state, this);
//   dialog->exec(); // starts the update, returns once the dialog has closed
//   dialog.reset(); // closes the port
#include <memory>

#include "app/qt/UpdateDialog.h"

namespace ktr::app {

class TForm410 final : public UpdateDialog {
    Q_OBJECT
public:
    TForm410(MainState &state, QWidget *centreOn, UpdateDialogOptions options = {})
        : UpdateDialog(update::Family::F410, state, centreOn, std::move(options)) {}
};

class TForm508 final : public UpdateDialog {
    Q_OBJECT
public:
    TForm508(MainState &state, QWidget *centreOn, UpdateDialogOptions options = {})
        : UpdateDialog(update::Family::F508, state, centreOn, std::move(options)) {}
};

// Its dialog alone has a maximize border icon (UpdatePresenter::LookOf).
class TForm880 final : public UpdateDialog {
    Q_OBJECT
public:
    TForm880(MainState &state, QWidget *centreOn, UpdateDialogOptions options = {})
        : UpdateDialog(update::Family::F880, state, centreOn, std::move(options)) {}
};

class TForm640 final : public UpdateDialog {
    Q_OBJECT
public:
    TForm640(MainState &state, QWidget *centreOn, UpdateDialogOptions options = {})
        : UpdateDialog(update::Family::F640, state, centreOn, std::move(options)) {}
};

// The family's dialog, centred on `centreOn`, holding copies of the state's firmware file, model
// name and port. `state` must outlive it.
std::unique_ptr<UpdateDialog> MakeUpdateDialog(update::Family family, MainState &state,
                                               QWidget *centreOn, UpdateDialogOptions options = {});

} // namespace ktr::app
