#pragma once
// For tests of what happens when the system makes no window: while one of these lives, every
// window this thread asks for is refused (by a hook, as a system out of resources would).
#include <windows.h>

namespace ktr::app::win32::test {

class RefusedWindows {
public:
    RefusedWindows()
        : hook_(::SetWindowsHookExW(WH_CBT, Refuse, nullptr, ::GetCurrentThreadId())) {}
    ~RefusedWindows() {
        if (hook_) ::UnhookWindowsHookEx(hook_);
    }
    RefusedWindows(const RefusedWindows &) = delete;
    RefusedWindows &operator=(const RefusedWindows &) = delete;
    bool Active() const { return hook_ != nullptr; }

private:
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) return 1;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK hook_;
};

} // namespace ktr::app::win32::test
