/*
 * Passes an escaped exception's message through ExceptionText and shows it as an Exception box
 * with OK.
 */
#include "app/qt/ExceptionBox.h"

#include "app/qt/Dialogs.h"

namespace ktr::app {

void ShowExceptionBox(QWidget *parent, const QString &message) {
    ShowBox(parent, BoxType::Exception, BoxButtons::Ok,
            QString::fromStdString(ExceptionText(message.toStdString())));
}

} // namespace ktr::app
