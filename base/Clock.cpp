/*
 * Implements Wakeup and the two clocks. Wakeup counts notifications under its mutex, and a waiter
 * returns once the count differs from its ticket. The system clock reads std::chrono::steady_clock
 * and waits in real time, while VirtualClock never blocks and moves its shared time instead.
 */
#include "base/Clock.h"

#include <algorithm>
#include <thread>

namespace ktr {
namespace {

class SteadyClock final : public Clock {
public:
    std::uint32_t now_ms() override {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        // Keeping only the low 32 bits makes the count wrap about every 49.7 days.
        return static_cast<std::uint32_t>(ms);
    }
    void sleep_ms(std::uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void wait_ms(Wakeup &wakeup, Wakeup::Ticket ticket, std::uint32_t ms) override {
        wakeup.wait_for(ticket, std::chrono::milliseconds(ms));
    }
};

} // namespace

Wakeup::Ticket Wakeup::ticket() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void Wakeup::notify() {
    {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    changed_.notify_all();
}

bool Wakeup::wait_for(Ticket ticket, std::chrono::microseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate also catches a notify() that came before the wait began, as well as spurious
    // wakeups.
    return changed_.wait_for(lock, timeout, [&] { return count_ != ticket; });
}

Clock &SystemClock() {
    static SteadyClock clock;
    return clock;
}

void VirtualClock::wait_ms(Wakeup &wakeup, Wakeup::Ticket ticket, std::uint32_t ms) {
    if (wakeup.ticket() != ticket) return;
    std::lock_guard lock(mutex_);
    const std::uint32_t now = now_.load();
    // Differences, not plain comparisons: the tick count may wrap during a test.
    auto ahead = [now](std::uint32_t t) { return static_cast<std::int32_t>(t - now); };
    // Due events are dropped first. For example, with now 100, ms 50 and events {90, 130}, 90 is
    // erased, step becomes min(50, 30) = 30, and time reaches 130.
    std::erase_if(events_, [&](std::uint32_t t) { return ahead(t) <= 0; });
    std::uint32_t step = ms;
    for (std::uint32_t t : events_)
        step = std::min(step, static_cast<std::uint32_t>(ahead(t)));
    now_.fetch_add(step);
}

void VirtualClock::wake_at(std::uint32_t t) {
    std::lock_guard lock(mutex_);
    events_.push_back(t);
}

} // namespace ktr
