#pragma once
// The session manager of commitDataRequest as a SessionEndQuery. An X session manager takes a
// refusal only within an interaction it grants: allowsInteraction() asks for one (and may wait for
// the program's turn); the refusal goes back to it when the signal's handlers have returned.
#include <QSessionManager>

#include "app/SessionEndQuery.h"

namespace ktr::app {

class SessionManagerQuery final : public SessionEndQuery {
public:
    explicit SessionManagerQuery(QSessionManager &manager) : manager_(manager) {}
    bool MayRefuse() override { return manager_.allowsInteraction(); }
    void Refuse() override { manager_.cancel(); }

private:
    QSessionManager &manager_;
};

} // namespace ktr::app
