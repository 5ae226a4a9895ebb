/*
 * Runs tasks on the thread that owns a private QObject context. send runs a task at once on that
 * thread and blocks on a queued invocation from any other thread; post queues a task without
 * waiting.
 */
#include "app/qt/QtDispatcher.h"

#include <atomic>
#include <memory>

#include <QCoreApplication>
#include <QThread>

namespace ktr::app {

QtDispatcher::QtDispatcher() : context_(new QObject) {}

QtDispatcher::~QtDispatcher() {
    delete context_;
}

bool QtDispatcher::send(Task fn) {
    // Work is run inline here because a blocking queued call into the caller's own thread would
    // deadlock.
    if (isOwnerThread()) {
        fn();
        return true;
    }
    // A blocking invocation whose receiver goes away is released undelivered: ran stays false.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        context_,
        [ran, fn = std::move(fn)] {
            fn();
            *ran = true;
        },
        Qt::BlockingQueuedConnection);
    // The flag is read only after the blocking call returns. Shared ownership keeps it valid even
    // when the lambda is destroyed without running.
    return *ran;
}

void QtDispatcher::post(Task fn) {
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void QtDispatcher::processPending() {
    if (isOwnerThread()) QCoreApplication::processEvents();
}

bool QtDispatcher::isOwnerThread() const {
    return QThread::currentThread() == context_->thread();
}

} // namespace ktr::app
