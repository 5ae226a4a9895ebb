// The GUI thread's dispatcher: work from other threads runs on the owner thread in order,
// also inside a nested message loop (a dialog or box), a dispatcher that goes away releases a
// thread waiting in send, and one that the system gives no window is not made.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/Win32Dispatcher.h"
#include "tests/app/RefusedWindows.h"

namespace ktr::app::win32 {
namespace {

// The owner's message loop, until `done` or the time is up; true when done.
bool Pump(const std::function<bool()> &done, int timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

TEST(Win32Dispatcher, WorkFromAnotherThreadRunsOnTheOwnerInOrder) {
    Win32Dispatcher dispatcher;
    const DWORD owner = ::GetCurrentThreadId();
    std::vector<int> order;
    std::vector<DWORD> threads;
    std::atomic<bool> sent{false}, sendResult{false};
    std::thread other([&] {
        for (int i = 0; i < 3; ++i)
            dispatcher.post([&, i] {
                order.push_back(i);
                threads.push_back(::GetCurrentThreadId());
            });
        sendResult = dispatcher.send([&] {
            order.push_back(3);
            threads.push_back(::GetCurrentThreadId());
        });
        sent = true;
    });
    EXPECT_TRUE(Pump([&] { return sent.load(); }));
    other.join();
    EXPECT_TRUE(sendResult);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    for (DWORD thread : threads)
        EXPECT_EQ(thread, owner);
}

TEST(Win32Dispatcher, OnTheOwnerSendRunsAtOnceAndProcessPendingRunsWhatIsQueued) {
    Win32Dispatcher dispatcher;
    EXPECT_TRUE(dispatcher.isOwnerThread());
    bool ran = false;
    EXPECT_TRUE(dispatcher.send([&] { ran = true; }));
    EXPECT_TRUE(ran);

    int posted = 0;
    dispatcher.post([&] { ++posted; });
    dispatcher.post([&] { ++posted; });
    EXPECT_EQ(posted, 0);
    dispatcher.processPending();
    EXPECT_EQ(posted, 2);

    std::thread([&] {
        EXPECT_FALSE(dispatcher.isOwnerThread());
        dispatcher.processPending(); // not the owner: nothing runs here
    }).join();
}

// A worker's box is up (a nested loop inside a task) while more work arrives: it runs meanwhile.
TEST(Win32Dispatcher, WorkKeepsRunningInsideANestedLoop) {
    Win32Dispatcher dispatcher;
    std::atomic<bool> boxUp{false}, laterRan{false}, boxDone{false};
    std::thread worker([&] {
        dispatcher.post([&] {
            boxUp = true;
            Pump([&] { return laterRan.load(); }, 3000); // the "box"
            boxDone = true;
        });
        while (!boxUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dispatcher.send([&] { laterRan = true; });
    });
    EXPECT_TRUE(Pump([&] { return boxDone.load(); }));
    worker.join();
    EXPECT_TRUE(laterRan);
}

TEST(Win32Dispatcher, DestroyingItReleasesASenderAndDropsQueuedWork) {
    auto dispatcher = std::make_unique<Win32Dispatcher>();
    std::atomic<bool> senderStarted{false};
    std::atomic<int> result{-1};
    bool ran = false;
    std::thread sender([&, &owner = *dispatcher] {
        senderStarted = true;
        result = owner.send([&] { ran = true; }) ? 1 : 0;
    });
    // The owner runs no message loop meanwhile: nobody serves the send.
    while (!senderStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dispatcher.reset();
    sender.join();
    EXPECT_EQ(result, 0);
    Pump([] { return false; }, 50); // the window is gone: nothing runs late
    EXPECT_FALSE(ran);
}

// Its work would never run, and a sender would wait for ever: the update dialog that makes it
// fails before anything is sent, with a reason.
TEST(Win32Dispatcher, WithoutAWindowItIsNotMade) {
    test::RefusedWindows refused;
    ASSERT_TRUE(refused.Active());
    try {
        Win32Dispatcher dispatcher;
        ADD_FAILURE() << "made without a window";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("no window for the update's messages"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace ktr::app::win32
