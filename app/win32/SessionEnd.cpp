#include "app/win32/SessionEnd.h"

#include "app/UpdatePresenter.h"
#include "base/WideText.h"
#include "update/AwakeHold.h"

namespace ktr::app::win32 {

BOOL SessionEndGuard::Query(HWND window) {
    if (MayEndSession(state_)) return TRUE;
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
