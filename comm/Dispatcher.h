#pragma once
// Owner-thread dispatch: how other threads get work done on the thread that owns a component
// (the GUI thread in the desktop program, the main thread's event loop in the CLI and tests).
//
// Usage
//   ktr::comm::EventLoop loop;            // on the owner thread; the CLI and tests use this one
//   ... another thread:  loop.send([&]{ label = "x"; });  // runs on the owner, caller waits
//                        loop.post([&]{ ... });           // runs later, caller goes on
//   ... owner thread:    loop.runUntil([&]{ return done; }, 5000);   // handles work meanwhile
//
// A thread that the owner joins must not block in a plain send(): the owner may be joining it
// instead of running the loop. Such threads send through a SendGate, which the owner closes
// before it joins them:
//   SendGate gate(loop);
//   worker:  if (!gate.send([&]{ ... })) return;   // false: the gate closed, nothing ran
//   owner:   stop = true; gate.close(); worker.join();
// TCommX does exactly this for its transmit and receive threads; an update worker can do the
// same for its Synchronize.
//
// The desktop programs implement Dispatcher on their GUI thread: app/qt/QtDispatcher (queued
// invocations) and app/win32/Win32Dispatcher (messages to a message-only window).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ktr::comm {

class Dispatcher {
public:
    using Task = std::function<void()>;
    virtual ~Dispatcher() = default;

    // Runs `fn` on the owner thread and returns when it has run. On the owner thread it runs
    // `fn` at once. Returns false if the dispatcher shut down before `fn` could run.
    virtual bool send(Task fn) = 0;
    // Queues `fn` to run on the owner thread later; returns at once.
    virtual void post(Task fn) = 0;
    // On the owner thread: runs the work queued so far (what a wait on the owner thread calls
    // so that the program stays responsive). Elsewhere: does nothing.
    virtual void processPending() = 0;
    virtual bool isOwnerThread() const = 0;
};

// The plain event loop: a queue of tasks that the owner thread runs whenever it runs the loop.
// The owner thread is the thread that constructs it. Destroying it drops queued tasks and
// releases every thread waiting in send() (their send returns false).
class EventLoop final : public Dispatcher {
public:
    EventLoop();
    ~EventLoop() override;
    EventLoop(const EventLoop &) = delete;
    EventLoop &operator=(const EventLoop &) = delete;

    bool send(Task fn) override;
    void post(Task fn) override;
    void processPending() override;
    bool isOwnerThread() const override;

    // Owner thread: runs tasks until `done()` is true (checked after every task and at least
    // every lookMs) or `timeoutMs` real milliseconds have passed; returns done(). Each look
    // without work wakes the thread: a long-running caller whose condition rarely changes
    // without a task chooses a longer lookMs.
    bool runUntil(const std::function<bool()> &done, std::uint32_t timeoutMs,
                  std::uint32_t lookMs = 5);
    // Owner thread: runs tasks for `ms` real milliseconds.
    void runFor(std::uint32_t ms);
    // Owner thread: runs tasks until quit() (from any thread, or from a task).
    void run();
    void quit();

private:
    struct Shared;
    bool runOne(std::unique_lock<std::mutex> &lock);

    std::shared_ptr<Shared> shared_;
    std::thread::id owner_;
};

// A cancellable path to the owner thread for threads that the owner stops and joins. See the
// usage at the top. close() and open() belong to the owner thread; send() and post() to any.
class SendGate {
public:
    explicit SendGate(Dispatcher &dispatcher);
    ~SendGate(); // closes
    SendGate(const SendGate &) = delete;
    SendGate &operator=(const SendGate &) = delete;

    // Runs `fn` on the owner thread and waits for it, unless the gate is or becomes closed:
    // then it returns false without waiting further and `fn` never runs. On the owner thread
    // it runs `fn` at once when open.
    bool send(Dispatcher::Task fn);
    // Queues `fn`; it runs only if the gate is still open (and not reopened since) by then.
    void post(Dispatcher::Task fn);
    // From now on nothing of this gate runs and every waiting send returns false.
    void close();
    // Opens the gate again; work sent before the last close() stays cancelled.
    void open();
    bool isOpen() const;
    Dispatcher &dispatcher() const { return dispatcher_; }

private:
    struct State;
    Dispatcher &dispatcher_;
    std::shared_ptr<State> state_;
};

} // namespace ktr::comm
