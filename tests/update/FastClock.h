#pragma once
// Time that runs ten times faster than real time, for runs through the real serial component:
// a 1000 ms pause costs 100 ms, while replies coming through the component's threads (or from
// bootsim) still arrive well within every time-out.
#include <atomic>
#include <chrono>
#include <thread>

#include "base/Clock.h"

namespace ktr::update::test {

class FastClock final : public Clock {
public:
    std::uint32_t now_ms() override {
        return static_cast<std::uint32_t>((std::chrono::steady_clock::now() - start_) / kTick);
    }
    void sleep_ms(std::uint32_t ms) override {
        ++waits;
        std::this_thread::sleep_for(ms * kTick);
    }
    void wait_ms(Wakeup &wakeup, Wakeup::Ticket ticket, std::uint32_t ms) override {
        ++waits;
        wakeup.wait_for(ticket, ms * kTick);
    }
    std::atomic<int> waits{0}; // by the worker and the port's threads

private:
    static constexpr std::chrono::microseconds kTick{100};
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace ktr::update::test
