/*
 * Routes every box through a replaceable Dialogs: a test's installed one when set, otherwise a
 * QtDialogs built on first use and kept for the program's run.
 */
#include "app/qt/Dialogs.h"

#include "app/qt/QtDialogs.h"

namespace ktr::app {
namespace {

Dialogs *installed = nullptr;

} // namespace

Dialogs &AppDialogs() {
    static QtDialogs qtDialogs;
    return installed ? *installed : qtDialogs;
}

void SetAppDialogs(Dialogs *dialogs) {
    installed = dialogs;
}

BoxAnswer ShowBox(QWidget *parent, BoxType type, BoxButtons buttons, const QString &text) {
    return AppDialogs().Message(parent,
                                {type, buttons, QString::fromStdString(BoxTitle(type)), text});
}

} // namespace ktr::app
