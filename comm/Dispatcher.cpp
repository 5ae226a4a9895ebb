/*
 * Implements the owner-thread event loop and a cancellable gate that works on any Dispatcher.
 * EventLoop keeps its queue and its quit and closed flags in a Shared block behind a shared_ptr,
 * so a sender waiting in PostAndWait keeps the mutex and conditions alive even after the loop is
 * destroyed. The owner drains the queue through runOne, which unlocks around each task, so tasks
 * may post or send without deadlock. SendGate wraps each task in a check of its State's open flag
 * and generation, so a close cancels both queued work and every waiting send.
 */
#include "comm/Dispatcher.h"

#include <algorithm>
#include <chrono>

#include "comm/PostAndWait.h"

namespace ktr::comm {

// One SendGate::send() in flight: the caller waits until the task ran, was dropped or the gate
// closed.
struct Completion {
    // Both fields are written under the gate's State mutex, and the waiting sender reads them
    // under that same mutex; finished with ran false means the task found the gate closed or
    // closed since.
    bool finished = false;
    bool ran = false;
};

struct EventLoop::Shared {
    std::mutex mutex;
    std::condition_variable wake;      // the owner: a task arrived or quit
    std::condition_variable completed; // senders: a task finished or the loop closed
    std::deque<Task> tasks;
    bool quit = false;
    // Set only by the destructor; from then on post drops new tasks and PostAndWait waiters stop
    // waiting.
    bool closed = false;
};

EventLoop::EventLoop() : shared_(std::make_shared<Shared>()), owner_(std::this_thread::get_id()) {}

EventLoop::~EventLoop() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        dropped.swap(shared_->tasks);
    }
    // Waiters in PostAndWait wake, see closed and return their completion's ran, which is false
    // for a dropped task; they hold their own pointer to Shared, so the mutex outlives this
    // object.
    shared_->completed.notify_all();
    // `dropped` is destroyed here, outside the lock: tasks may own things that lock again.
}

bool EventLoop::isOwnerThread() const {
    return std::this_thread::get_id() == owner_;
}

void EventLoop::post(Task fn) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed) return;
        shared_->tasks.push_back(std::move(fn));
    }
    shared_->wake.notify_all();
}

bool EventLoop::send(Task fn) {
    if (isOwnerThread()) {
        // Running inline is required: queuing the task and waiting would block the only thread
        // that drains the queue.
        fn();
        return true;
    }
    return PostAndWait(*this, shared_, std::move(fn));
}

// Runs the first queued task, with the lock released while it runs. False when none was queued.
bool EventLoop::runOne(std::unique_lock<std::mutex> &lock) {
    if (shared_->tasks.empty()) return false;
    Task task = std::move(shared_->tasks.front());
    shared_->tasks.pop_front();
    lock.unlock();
    task();
    // Destroying the task before relocking lets its captures' destructors post or take this mutex.
    task = nullptr;
    lock.lock();
    return true;
}

void EventLoop::processPending() {
    if (!isOwnerThread()) return;
    std::unique_lock lock(shared_->mutex);
    // Only what is queued now: a task that posts again must not keep us here forever.
    for (std::size_t n = shared_->tasks.size(); n > 0 && runOne(lock); --n) {
    }
}

bool EventLoop::runUntil(const std::function<bool()> &done, std::uint32_t timeoutMs,
                         std::uint32_t lookMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    std::unique_lock lock(shared_->mutex);
    for (;;) {
        lock.unlock();
        // done() runs unlocked so it may post or touch state that tasks guard without deadlocking
        // on this mutex.
        bool finished = done();
        lock.lock();
        if (finished) return true;
        // A quit ends the wait without being consumed: the flag stays set, so a later run()
        // returns at once and clears it.
        if (shared_->quit || steady_clock::now() >= deadline) break;
        if (runOne(lock)) continue;
        // Example: with lookMs 5 and 100 ms left, this waits at most 5 ms, and a post wakes it
        // sooner; lookMs 0 is raised to 1.
        auto until = std::min(deadline, steady_clock::now() + milliseconds(std::max(lookMs, 1u)));
        shared_->wake.wait_until(lock, until);
    }
    lock.unlock();
    // After a timeout or quit, done() is read once more, so a condition met by the last task still
    // reports true.
    return done();
}

void EventLoop::runFor(std::uint32_t ms) {
    // The condition is never true, so this returns only at the deadline or on quit().
    runUntil([] { return false; }, ms);
}

void EventLoop::run() {
    std::unique_lock lock(shared_->mutex);
    while (!shared_->quit) {
        if (!runOne(lock)) shared_->wake.wait(lock);
    }
    // Clearing quit lets the loop run again; a quit() made before run() starts makes it return at
    // once.
    shared_->quit = false;
}

void EventLoop::quit() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->wake.notify_all();
}

// ---------------------------------------------------------------------------------------------

struct SendGate::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    std::uint64_t generation = 0; // bumped by every close: work from before stays cancelled

    // Evaluated on the owner thread when the task runs: true only if the gate is open and no close
    // happened since g was captured.
    bool current(std::uint64_t g) {
        std::lock_guard lock(mutex);
        return open && generation == g;
    }
};

SendGate::SendGate(Dispatcher &dispatcher)
    : dispatcher_(dispatcher), state_(std::make_shared<State>()) {}

SendGate::~SendGate() {
    close();
}

bool SendGate::isOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

void SendGate::close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->open = false;
        // The new generation cancels tasks queued before this close even if open() follows before
        // they run.
        ++state_->generation;
    }
    state_->changed.notify_all();
}

void SendGate::open() {
    std::lock_guard lock(state_->mutex);
    // No notify: no waiting send can end because the gate opened, and generation is kept so
    // earlier work stays cancelled.
    state_->open = true;
}

void SendGate::post(Dispatcher::Task fn) {
    std::uint64_t g;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->open) return;
        g = state_->generation;
    }
    // The task carries its own State pointer, so it can still check the gate after the SendGate is
    // destroyed.
    dispatcher_.post([state = state_, g, fn = std::move(fn)] {
        if (state->current(g)) fn();
    });
}

bool SendGate::send(Dispatcher::Task fn) {
    // The local copy keeps State alive through the wait below even if the gate object goes
    // meanwhile.
    auto state = state_;
    std::uint64_t g;
    {
        std::lock_guard lock(state->mutex);
        if (!state->open) return false;
        g = state->generation;
    }
    if (dispatcher_.isOwnerThread()) {
        fn();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    dispatcher_.post([state, g, completion, fn = std::move(fn)] {
        // current() takes the mutex itself, so it is checked before the completion lock; fn runs
        // with no lock held.
        bool run = state->current(g);
        if (run) fn();
        {
            std::lock_guard lock(state->mutex);
            completion->ran = run;
            completion->finished = true;
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait(
        lock, [&] { return completion->finished || !state->open || state->generation != g; });
    return completion->ran;
}

} // namespace ktr::comm
