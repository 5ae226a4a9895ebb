#pragma once
// Millisecond clock behind one small interface: the real clock for the program, a virtual one
// for tests, so that a 180-second protocol time-out costs microseconds in a unit test.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ktr {

// What a waiting thread is woken through when there is something new to look at (a reply
// line, bytes gone out, a cancel). A waiter takes a ticket before it looks and waits with it,
// so a notification that falls between its look and its wait is not lost.
class Wakeup {
public:
    using Ticket = std::uint64_t;
    Ticket ticket() const;
    // Any thread; wakes every waiter.
    void notify();
    // Real time: true as soon as notify() has been called since `ticket` was taken, false when
    // `timeout` passed first.
    bool wait_for(Ticket ticket, std::chrono::microseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Ticket count_ = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // A 32-bit millisecond tick count; it wraps like the system tick counter it stands in for,
    // so compare with unsigned differences.
    virtual std::uint32_t now_ms() = 0;
    virtual void sleep_ms(std::uint32_t ms) = 0;
    // Waits until `wakeup` has been notified since `ticket` was taken or ms have passed,
    // whichever comes first. It may also return early: callers look again and wait again.
    virtual void wait_ms(Wakeup &wakeup, Wakeup::Ticket ticket, std::uint32_t ms) = 0;
};

// The monotonic system clock.
Clock &SystemClock();

// Time that moves only when someone sleeps or waits on it (or advance() is called). Thread-safe:
// a sleeper advances the shared time by its own sleep, which is what a single worker needs;
// tests that script events "at t ms" read now_ms() and announce them with wake_at(t).
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint32_t start_ms = 0) : now_(start_ms) {}
    std::uint32_t now_ms() override { return now_.load(); }
    void sleep_ms(std::uint32_t ms) override { now_.fetch_add(ms); }
    // Returns at once when notified; otherwise moves time to the first announced event within
    // ms, or by the whole ms when none is due by then.
    void wait_ms(Wakeup &wakeup, Wakeup::Ticket ticket, std::uint32_t ms) override;
    void advance(std::uint32_t ms) { now_.fetch_add(ms); }
    // Something happens at time t: a wait that would pass t ends at t.
    void wake_at(std::uint32_t t);

private:
    std::atomic<std::uint32_t> now_;
    std::mutex mutex_;
    std::vector<std::uint32_t> events_; // announced times still ahead
};

} // namespace ktr
