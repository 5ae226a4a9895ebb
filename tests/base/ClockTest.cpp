// Waiting through the clock: a wake-up is never lost between a look and the wait, and the virtual
// clock jumps straight to the next thing that happens.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/Clock.h"

namespace ktr {
namespace {

using namespace std::chrono_literals;

TEST(Wakeup, ANotificationBeforeTheWaitEndsItAtOnce) {
    Wakeup wakeup;
    const auto ticket = wakeup.ticket();
    wakeup.notify(); // between the waiter's look and its wait
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wakeup.wait_for(ticket, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(wakeup.wait_for(wakeup.ticket(), 1ms)); // nothing new since
}

TEST(Wakeup, ANotificationFromAnotherThreadWakesTheWaiter) {
    Wakeup wakeup;
    const auto ticket = wakeup.ticket();
    std::thread other([&] { wakeup.notify(); });
    EXPECT_TRUE(wakeup.wait_for(ticket, 10s));
    other.join();
}

TEST(VirtualClock, AWaitJumpsToTheNextAnnouncedEventOrByTheWholeTime) {
    VirtualClock clock(0xFFFFFFF0u); // the tick count wraps during the test
    Wakeup wakeup;
    clock.wake_at(0xFFFFFFF0u + 30);
    clock.wake_at(0xFFFFFFF0u + 10);
    clock.wake_at(0xFFFFFFF0u); // already due: no reason to stop

    clock.wait_ms(wakeup, wakeup.ticket(), 1000);
    EXPECT_EQ(clock.now_ms(), 0xFFFFFFF0u + 10);
    clock.wait_ms(wakeup, wakeup.ticket(), 1000);
    EXPECT_EQ(clock.now_ms(), 0xFFFFFFF0u + 30);
    clock.wait_ms(wakeup, wakeup.ticket(), 1000);
    EXPECT_EQ(clock.now_ms(), 0xFFFFFFF0u + 1030);

    const auto ticket = wakeup.ticket();
    wakeup.notify();
    clock.wait_ms(wakeup, ticket, 1000); // notified: no time passes
    EXPECT_EQ(clock.now_ms(), 0xFFFFFFF0u + 1030);
}

} // namespace
} // namespace ktr
