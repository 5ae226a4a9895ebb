#include "base/Clock.h"

#include <chrono>
#include <thread>

namespace ktr {
namespace {

class SteadyClock final : public Clock {
public:
    std::uint32_t now_ms() override {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        return static_cast<std::uint32_t>(ms);
    }
    void sleep_ms(std::uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

} // namespace

Clock &SystemClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace ktr
