/*
 * Keeps the report that ReportFailure calls in an atomic; a null report puts back the system error
 * box.
 */
#include "base/win32/Guard.h"

#include <atomic>

#include "base/win32/WideText.h"

namespace ktr {
namespace {

void SystemBox(HWND owner, const std::string &what) {
    ::MessageBoxW(owner, Wide(what.empty() ? "Unknown error" : what).c_str(), nullptr,
                  MB_OK | MB_ICONERROR);
}

std::atomic<FailureReport> report{SystemBox};

} // namespace

void SetFailureReport(FailureReport next) {
    report = next ? next : SystemBox;
}

void ReportFailure(HWND owner, const std::string &what) {
    report.load()(owner, what);
}

} // namespace ktr
