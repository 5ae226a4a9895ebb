#pragma once
// SIGTERM, SIGHUP and SIGINT (a log-off, a closed terminal, a service manager, kill) end the
// desktop program the way its Exit does: the event loops end, and an update dialog that is open
// cancels its update and closes the port as it goes. Without this the signal would kill the
// process in the middle of a transfer. POSIX only. A session manager asks before a log-off
// (commitDataRequest, refused while an update runs) and quits the program once it goes ahead
// (aboutToQuit): the update dialog answers both itself.
class QObject;

namespace ktr::app {

// Call once, after the application object exists; parent owns the notifier.
void QuitOnTerminationSignals(QObject *parent);

} // namespace ktr::app
