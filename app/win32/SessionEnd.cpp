#include "app/win32/SessionEnd.h"

#include "app/UpdatePresenter.h"
#include "base/win32/WideText.h"
#include "update/AwakeHold.h"

namespace ktr::app::win32 {
namespace {

// WM_QUERYENDSESSION may always be answered no (past a critical end the system goes on anyway).
class QueryAnswer final : public SessionEndQuery {
public:
    bool MayRefuse() override { return true; }
    void Refuse() override { refused = true; }
    bool refused = false;
};

} // namespace

BOOL SessionEndGuard::Query(HWND window) {
    QueryAnswer answer;
    AnswerSessionEnd(state_, answer);
    if (!answer.refused) return TRUE;
    // Some systems keep no reason (Wine fails the call): the refusal stands without it.
    if (!reasonShown_ && ::ShutdownBlockReasonCreate(window, Wide(update::kAwakeWhy).c_str()))
        reasonShown_ = window;
    return FALSE;
}

void SessionEndGuard::Ended() {
    if (reasonShown_) ::ShutdownBlockReasonDestroy(reasonShown_);
    reasonShown_ = nullptr;
}

} // namespace ktr::app::win32
