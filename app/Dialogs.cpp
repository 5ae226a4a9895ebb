/*
 * Keeps the installed dialogs and the application title in file-level state and sends every box
 * through AppDialogs, so a test that installs its own Dialogs replaces the Qt ones for every
 * caller at once.
 */
#include "app/Dialogs.h"

#include "app/QtDialogs.h"

namespace ktr::app {
namespace {

Dialogs *installed = nullptr;
QString &Title() {
    static QString title = QStringLiteral("KTR_LDR");
    return title;
}

// Information and Error get fixed captions, while Custom and Exception fall through to the
// application title, so SetApplicationTitle changes only those two.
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
    return ApplicationTitle();
}

} // namespace

QString ApplicationTitle() {
    return Title();
}

void SetApplicationTitle(const QString &title) {
    Title() = title;
}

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
