#include "app/win32/Win32Dispatcher.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "base/win32/WideText.h"
#include "comm/PostAndWait.h"

namespace ktr::app::win32 {
namespace {

constexpr wchar_t kClassName[] = L"KtrLdrDispatcher";
constexpr UINT kRunQueued = WM_APP + 1;

void RegisterWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ::DefWindowProcW; // replaced per window in the constructor
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        return ::RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

} // namespace

// What the window and the senders share; it outlives the dispatcher while a sender holds it.
struct Win32Dispatcher::Shared {
    std::mutex mutex;
    std::condition_variable completed; // senders: a task finished or the dispatcher closed
    std::deque<Task> tasks;
    bool wakePosted = false; // a kRunQueued message is on its way
    bool closed = false;
    HWND window = nullptr;

    // Owner thread: runs what is queued now (a task that queues more does not keep us here).
    void RunQueued() {
        std::unique_lock lock(mutex);
        wakePosted = false;
        for (std::size_t n = tasks.size(); n > 0 && !tasks.empty() && !closed; --n) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task(); // may run a modal loop, which dispatches the next kRunQueued itself
            task = nullptr;
            lock.lock();
        }
    }
};

Win32Dispatcher::Win32Dispatcher()
    : shared_(std::make_shared<Shared>()), ownerThread_(::GetCurrentThreadId()) {
    RegisterWindowClass();
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    // Without its window no work from another thread would ever run, and a sender would wait
    // for ever.
    if (!window_)
        throw std::runtime_error("The system made no window for the update's messages: " +
                                 SystemErrorText(::GetLastError()));
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shared_.get()));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    shared_->window = window_;
}

Win32Dispatcher::~Win32Dispatcher() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->window = nullptr;
        dropped.swap(shared_->tasks);
    }
    shared_->completed.notify_all();
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
    // `dropped` goes here, outside the lock: tasks may own things that lock again.
}

LRESULT CALLBACK Win32Dispatcher::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == kRunQueued) {
        if (auto *shared = reinterpret_cast<Shared *>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
            shared->RunQueued();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool Win32Dispatcher::isOwnerThread() const {
    return ::GetCurrentThreadId() == ownerThread_;
}

void Win32Dispatcher::post(Task fn) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed) return;
    shared_->tasks.push_back(std::move(fn));
    // One message wakes the window for everything queued until it runs. Posting under the lock
    // keeps the window alive meanwhile: the destructor takes the lock before destroying it.
    if (!shared_->wakePosted && ::PostMessageW(shared_->window, kRunQueued, 0, 0))
        shared_->wakePosted = true;
}

bool Win32Dispatcher::send(Task fn) {
    if (isOwnerThread()) {
        fn();
        return true;
    }
    return comm::PostAndWait(*this, shared_, std::move(fn));
}

void Win32Dispatcher::processPending() {
    if (isOwnerThread()) shared_->RunQueued();
}

} // namespace ktr::app::win32
