#pragma once
// Millisecond clock behind one small interface: the real clock for the program, a virtual one
// for tests, so that a 180-second protocol time-out costs microseconds in a unit test.
#include <atomic>
#include <cstdint>

namespace ktr {

class Clock {
public:
    virtual ~Clock() = default;
    // A 32-bit millisecond tick count; it wraps like the system tick counter it stands in for,
    // so compare with unsigned differences.
    virtual std::uint32_t now_ms() = 0;
    virtual void sleep_ms(std::uint32_t ms) = 0;
};

// The monotonic system clock.
Clock &SystemClock();

// Time that moves only when someone sleeps on it (or advance() is called). Thread-safe: a
// sleeper advances the shared time by its own sleep, which is what a single polling worker
// needs; tests that script events "at t ms" read now_ms().
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint32_t start_ms = 0) : now_(start_ms) {}
    std::uint32_t now_ms() override { return now_.load(); }
    void sleep_ms(std::uint32_t ms) override { now_.fetch_add(ms); }
    void advance(std::uint32_t ms) { now_.fetch_add(ms); }

private:
    std::atomic<std::uint32_t> now_;
};

} // namespace ktr
