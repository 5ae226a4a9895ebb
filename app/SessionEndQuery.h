#pragma once
// How the system asks a window before a log-off or shut-down (WM_QUERYENDSESSION, a session
// manager's commitDataRequest), and how the program says no. Each toolkit adapts its own; the
// answer is the presenters' (AnswerSessionEnd in app/UpdatePresenter.h).

namespace ktr::app {

class SessionEndQuery {
public:
    virtual ~SessionEndQuery() = default;
    // Whether this request may be refused. A session manager may first make the program wait for
    // its turn to interact, so it is asked only when there is something to refuse.
    virtual bool MayRefuse() = 0;
    // Only after MayRefuse has said yes.
    virtual void Refuse() = 0;
};

} // namespace ktr::app
