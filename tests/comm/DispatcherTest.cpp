// The owner-thread dispatcher: the plain event loop and the gate that threads joined by the owner
// send through.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "comm/Dispatcher.h"

namespace ktr::comm {
namespace {

TEST(EventLoop, SendRunsOnTheOwnerAndWaitsForIt) {
    EventLoop loop;
    const auto owner = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> sent{false};
    bool result = false;
    std::thread other([&] {
        result = loop.send([&] { ranOn = std::this_thread::get_id(); });
        sent = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return sent.load(); }, 3000));
    other.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, owner);

    bool inline_ = false; // on the owner thread send runs at once
    EXPECT_TRUE(loop.send([&] { inline_ = true; }));
    EXPECT_TRUE(inline_);
}

TEST(EventLoop, PostedTasksRunInOrderOnlyWhenTheOwnerRunsTheLoop) {
    EventLoop loop;
    std::string order;
    std::thread other([&] {
        loop.post([&] { order += 'a'; });
        loop.post([&] { order += 'b'; });
        loop.processPending(); // not the owner: does nothing
    });
    other.join();
    EXPECT_EQ(order, "");
    loop.processPending();
    EXPECT_EQ(order, "ab");
}

TEST(EventLoop, ProcessPendingRunsOnlyWhatWasQueued) {
    EventLoop loop;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        loop.post(again);
    };
    loop.post(again);
    loop.processPending();
    EXPECT_EQ(runs, 1);
}

// Ends a run() that did not end by itself: after the bound it queues a task that throws out of
// the loop, so that a quit() that fails to wake run() fails the test instead of hanging it.
class RunWatchdog {
public:
    struct Expired {};
    RunWatchdog(EventLoop &loop, std::chrono::milliseconds bound)
        : thread_([this, &loop, bound] {
              std::unique_lock lock(mutex_);
              if (!stopped_.wait_for(lock, bound, [this] { return stop_; }))
                  loop.post([] { throw Expired{}; });
          }) {}
    ~RunWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

TEST(EventLoop, QuitFromAnotherThreadEndsRun) {
    EventLoop loop;
    std::atomic<bool> running{false};
    loop.post([&] { running = true; }); // the first thing run() does
    std::thread other([&] {
        while (!running)
            std::this_thread::yield();
        // Most likely run() is back asleep by now: quit() must wake it, not wait for work.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loop.quit();
    });
    const auto start = std::chrono::steady_clock::now();
    {
        RunWatchdog watchdog(loop, std::chrono::seconds(5));
        EXPECT_NO_THROW(loop.run()) << "quit() did not end run() within 5 s";
    }
    other.join();
    EXPECT_TRUE(running);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
        << "run() ended only when the watchdog woke it: quit() did not";
}

TEST(EventLoop, DestructionReleasesAWaitingSender) {
    std::promise<bool> result;
    auto released = result.get_future();
    std::thread other;
    {
        EventLoop loop;
        std::atomic<bool> sending{false};
        other = std::thread([&loop, &sending, result = std::move(result)]() mutable {
            sending = true;
            result.set_value(loop.send([] {}));
        });
        while (!sending)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // into its wait
    }                                                               // the loop never ran the task
    if (released.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        other.detach(); // stuck in send(): fail rather than hang the run
        FAIL() << "send() still waits 5 s after its loop was destroyed";
    }
    other.join();
    EXPECT_FALSE(released.get());
}

TEST(SendGate, ClosingReleasesASenderAndCancelsItsWork) {
    EventLoop loop;
    SendGate gate(loop);
    std::atomic<int> ran{0};
    std::atomic<bool> done{false};
    bool result = true;
    std::thread worker([&] {
        result = gate.send([&] { ++ran; });
        done = true;
    });
    // The owner does not run the loop: it closes the gate and joins, as PortClose does.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.close();
    worker.join();
    EXPECT_FALSE(result);
    loop.runFor(10); // the queued work is skipped
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(gate.send([&] { ++ran; }));

    gate.open(); // new work runs again
    std::thread again([&] { EXPECT_TRUE(gate.send([&] { ++ran; })); });
    EXPECT_TRUE(loop.runUntil([&] { return ran == 1; }, 3000));
    again.join();
}

TEST(SendGate, PostedWorkFromBeforeACloseNeverRuns) {
    EventLoop loop;
    SendGate gate(loop);
    int ran = 0;
    gate.post([&] { ++ran; });
    gate.close();
    gate.open();
    loop.processPending();
    EXPECT_EQ(ran, 0);
    gate.post([&] { ++ran; });
    loop.processPending();
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace ktr::comm
