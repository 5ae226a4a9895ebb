// The owner-thread dispatcher: the plain event loop and the gate that threads joined by the owner
// send through.
#include <gtest/gtest.h>

#include <atomic>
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

TEST(EventLoop, QuitFromAnotherThreadEndsRun) {
    EventLoop loop;
    std::thread other([&] { loop.send([&] { loop.quit(); }); });
    loop.run();
    other.join();
}

TEST(EventLoop, DestructionReleasesAWaitingSender) {
    std::atomic<bool> result{true};
    std::thread other;
    {
        EventLoop loop;
        std::atomic<bool> posted{false};
        other = std::thread([&] {
            posted = true;
            result = loop.send([] {});
        });
        while (!posted)
            std::this_thread::yield();
    } // the loop never ran the task
    other.join();
    EXPECT_FALSE(result);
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
