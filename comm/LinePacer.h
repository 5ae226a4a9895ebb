#pragma once
// When the bytes handed to the system have left the line. The system takes kilobytes at once (a
// pseudo-terminal about 20 KB, a UART driver about 4 KB), but the line carries them one after
// another at its bit rate, 10 bits a byte. The pacer models that line from the clock and, where
// the system reports what it still holds for output, from that count as well (flow control or a
// slower device holds bytes back longer than the rate says). The transmit thread hands bytes over
// only while the line has less than a short lead of work, and counts a byte as sent only once it
// has left.
//
// Not thread-safe: the transmit thread owns it.
#include <cstdint>

namespace ktr::comm {

class LinePacer {
public:
    // How far ahead of the line the system is fed: enough that the line does not run dry when the
    // transmit thread, which looks again once half of it has gone, wakes tens of milliseconds
    // late on a busy machine; little enough that a cancel leaves almost nothing queued.
    static constexpr std::uint32_t kLeadMs = 80;
    static constexpr std::uint64_t kMinLeadBytes = 32;

    // Moves the model to `now` at `bitRate`. `systemQueue` is what the system reports it still
    // holds for output, or -1 when it cannot tell. Returns the bytes that left since the last
    // call.
    std::uint64_t Update(std::uint32_t now, int bitRate, int systemQueue);
    // Bytes handed to the system at `now` (after Update with the same `now`).
    void Handed(std::uint64_t bytes, std::uint32_t now);
    // Everything handed over counts as gone (the system's queue was purged); returns how much
    // was still on its way.
    std::uint64_t Discard();

    // Bytes handed over and not yet on the line, as of the last Update.
    std::uint64_t Backlog() const { return handed_ - left_; }
    // Bytes that may be handed over now without running more than the lead ahead of the line.
    std::uint64_t Room() const;
    // Milliseconds (at least 1) from `now` until the backlog falls to `bytes` at the current
    // rate; while the system holds bytes the rate says have gone, kHeldLookMs.
    std::uint32_t MsUntilBacklog(std::uint32_t now, std::uint64_t bytes) const;
    static constexpr std::uint32_t kHeldLookMs = 10;
    std::uint64_t LeadBytes() const;

private:
    std::uint64_t ModelLeft(std::uint32_t now) const;

    int rate_ = 9600;
    std::uint64_t handed_ = 0;
    std::uint64_t left_ = 0;
    // The model: from anchorMs_ on, bytes leave at rate_ / 10 a second, from anchorLeft_ on.
    std::uint32_t anchorMs_ = 0;
    std::uint64_t anchorLeft_ = 0;
};

} // namespace ktr::comm
