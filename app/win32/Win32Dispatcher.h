#pragma once
// Owner-thread dispatch on Win32: the owner is the GUI thread that constructs it, and work from
// other threads reaches it through a message-only window of its own. Every message loop of that
// thread dispatches to it, the dialogs' and message boxes' modal loops included, so queued work
// keeps running while a box is up.
#include <windows.h>

#include <memory>

#include "comm/Dispatcher.h"

namespace ktr::app::win32 {

class Win32Dispatcher final : public comm::Dispatcher {
public:
    // Construct on the GUI thread; throws std::runtime_error when the system makes no window.
    // Destroying it drops work not run yet and releases every thread waiting in send() (their
    // send returns false).
    Win32Dispatcher();
    ~Win32Dispatcher() override;
    Win32Dispatcher(const Win32Dispatcher &) = delete;
    Win32Dispatcher &operator=(const Win32Dispatcher &) = delete;

    bool send(Task fn) override;
    void post(Task fn) override;
    void processPending() override;
    bool isOwnerThread() const override;

private:
    struct Shared;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::shared_ptr<Shared> shared_;
    DWORD ownerThread_;
    HWND window_ = nullptr;
};

} // namespace ktr::app::win32
