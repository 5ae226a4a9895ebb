/*
 * Shows a message in the exception box, adding a full stop only when missing: "Port busy" becomes
 * "Port busy.".
 */
#include "app/ExceptionBox.h"

#include "app/Dialogs.h"

namespace ktr::app {

QString ExceptionText(const QString &message) {
    return message.endsWith(u'.') ? message : message + u'.';
}

void ShowExceptionBox(QWidget *parent, const QString &message) {
    ShowBox(parent, BoxType::Exception, BoxButtons::Ok, ExceptionText(message));
}

} // namespace ktr::app
