#include "app/Dialogs.h"

#include <QApplication>

#include "app/QtDialogs.h"

namespace ktr::app {
namespace {

Dialogs *installed = nullptr;

QString TitleFor(BoxType type) {
    switch (type) {
    case BoxType::Information:
        return QStringLiteral("Information");
    case BoxType::Error:
        return QStringLiteral("Error");
    case BoxType::Custom:
    case BoxType::Exception:
        break;
    }
    return QApplication::applicationName();
}

} // namespace

Dialogs &AppDialogs() {
    static QtDialogs qtDialogs;
    return installed ? *installed : qtDialogs;
}

void SetAppDialogs(Dialogs *dialogs) {
    installed = dialogs;
}

BoxAnswer ShowBox(QWidget *parent, BoxType type, BoxButtons buttons, const QString &text) {
    return AppDialogs().Message(parent, {type, buttons, TitleFor(type), text});
}

} // namespace ktr::app
