#include "app/qt/QuitOnSignal.h"

#ifndef _WIN32
#include <QCoreApplication>
#include <QSocketNotifier>

#include "base/StopSignals.h"
#endif

namespace ktr::app {

#ifdef _WIN32
void QuitOnTerminationSignals(QObject *) {}
#else
void QuitOnTerminationSignals(QObject *parent) {
    static const StopSignals stops; // for the process's life; the GUI thread does the rest
    auto *notifier = new QSocketNotifier(stops.Fd(), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        stops.Drain();
        QCoreApplication::quit(); // ends every event loop, the modal ones too
    });
}
#endif

} // namespace ktr::app
