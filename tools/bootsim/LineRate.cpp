#include "tools/bootsim/LineRate.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ktr::bootsim {
namespace {

constexpr std::array<std::pair<speed_t, int>, 13> kRates{{
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B921600, 921600},
}};

constexpr std::size_t kUnpacedChunk = 4096;
constexpr int kBitsPerByte = 10;
// How far behind its schedule a busy line may be read without losing the lag.
constexpr std::int64_t kMaxLagUs = 20'000;

} // namespace

int BitsPerSecond(speed_t code) {
    for (auto [c, bps] : kRates)
        if (c == code) return bps;
    return 0;
}

bool IsKnownRate(int bitsPerSecond) {
    return std::any_of(kRates.begin(), kRates.end(),
                       [&](const auto &row) { return row.second == bitsPerSecond; });
}

int RateOf(const termios &tio) {
    return BitsPerSecond(cfgetospeed(&tio));
}

std::size_t Pacer::Allowance(std::int64_t nowUs, int rate) const {
    if (!enabled_ || rate <= 0) return kUnpacedChunk;
    if (nowUs < nextUs_) return 0;
    // About 10 ms of the line per read.
    return std::max<std::size_t>(1, static_cast<std::size_t>(rate / kBitsPerByte / 100));
}

std::int64_t Pacer::WaitUs(std::int64_t nowUs) const {
    return enabled_ ? std::max<std::int64_t>(0, nextUs_ - nowUs) : 0;
}

void Pacer::Consumed(std::size_t bytes, std::size_t asked, std::int64_t nowUs, int rate) {
    if (!enabled_ || rate <= 0) return;
    // A line that was kept busy went on delivering while we woke up late, so its schedule holds
    // (up to kMaxLagUs behind). An idle line earns no credit: its bytes take their time from now.
    const std::int64_t from = busy_ ? std::max(nextUs_, nowUs - kMaxLagUs) : std::max(nextUs_, nowUs);
    nextUs_ = from + static_cast<std::int64_t>(bytes) * kBitsPerByte * 1'000'000 / rate;
    busy_ = bytes == asked;
}

} // namespace ktr::bootsim
