#include "app/qt/QuitOnSignal.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>
#include <QSocketNotifier>
#endif

namespace ktr::app {

#ifdef _WIN32
void QuitOnTerminationSignals(QObject *) {}
#else
namespace {

int wakeWrite = -1;

// Only a byte into the socket: the rest happens on the GUI thread.
extern "C" void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(wakeWrite, &byte, 1);
}

} // namespace

void QuitOnTerminationSignals(QObject *parent) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return;
    wakeWrite = pair[1];
    auto *notifier = new QSocketNotifier(pair[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = pair[0]] {
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit(); // ends every event loop, the modal ones too
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}
#endif

} // namespace ktr::app
