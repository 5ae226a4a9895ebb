#pragma once
// Owner-thread dispatch on Qt: the owner is the GUI thread, work from other threads arrives as
// queued invocations in its event loop. What a worker reaches of a window goes through here
// (usually through a comm::SendGate that the window closes before it joins the worker).
#include <QObject>

#include "comm/Dispatcher.h"

namespace ktr::app {

class QtDispatcher final : public comm::Dispatcher {
public:
    // Construct on the GUI thread. Destroying it drops work not run yet and releases every
    // thread waiting in send() (their send returns false).
    QtDispatcher();
    ~QtDispatcher() override;
    QtDispatcher(const QtDispatcher &) = delete;
    QtDispatcher &operator=(const QtDispatcher &) = delete;

    bool send(Task fn) override;
    void post(Task fn) override;
    void processPending() override;
    bool isOwnerThread() const override;

private:
    QObject *context_; // lives on the GUI thread; queued work dies with it
};

} // namespace ktr::app
