#pragma once
// The one guard of the Win32 windows' handlers: nothing may unwind through the system's frames,
// so an exception that escapes a handler is reported, and the program goes on.
#include <windows.h>

#include <exception>
#include <string>

namespace ktr {

// Shows what escaped, over `owner` (null: none); `what` is empty for an exception that is no
// std::exception. The program sets its own once at its start (its exception box); until then a
// system error box shows the text as it is.
using FailureReport = void (*)(HWND owner, const std::string &what);
void SetFailureReport(FailureReport report);
void ReportFailure(HWND owner, const std::string &what);

// Runs `action`; true when it returned, false when what escaped it was reported.
template <typename Action> bool Guarded(HWND owner, Action &&action) {
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        ReportFailure(owner, e.what());
    } catch (...) {
        ReportFailure(owner, "");
    }
    return false;
}

} // namespace ktr
