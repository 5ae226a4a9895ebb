#pragma once
// The application-wide exception box: an exception that escapes an event handler is shown with
// its message ("." added when it does not end in one), titled with the application title, with
// a stop icon and OK; the program goes on. Handlers run through Guarded() so that no exception
// crosses Qt's event loop.
#include <exception>
#include <utility>

#include <QString>

class QWidget;

namespace ktr::app {

void ShowExceptionBox(QWidget *parent, const QString &message);

// Runs handler(); an exception escaping it goes to the exception box. An exception that is not
// a std::exception is shown with an empty message.
template <class Handler> void Guarded(QWidget *parent, Handler &&handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &e) {
        ShowExceptionBox(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowExceptionBox(parent, QString());
    }
}

} // namespace ktr::app
