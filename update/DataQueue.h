#pragma once
// How much of the firmware the data phase keeps on its way ahead of the line. The boot loader
// takes the lines at the line's pace however many wait, so a queue of some tens of milliseconds
// costs nothing on the wire: it lets the worker and the port's threads wake late on a busy
// machine without the line running dry, and lets the worker hand over several lines at each
// wake-up instead of one. Never less than the 128 bytes the slow rates have always had.
#include <algorithm>

namespace ktr::update {

struct DataQueueLevels {
    // The next line is handed over while at most this many bytes are on their way.
    long fill = 128;
    // Once the queue is full, the worker waits until no more than this many are left.
    long refill = 128;
};

// Above the port's own lead (LinePacer.h), so that its transmit thread always finds the next
// bytes waiting when it looks.
inline constexpr long kDataFillMs = 200;
inline constexpr long kDataRefillMs = 120;

// Ten bits a byte on the line.
constexpr DataQueueLevels DataQueueLevelsFor(int bitRate) {
    const long bytesPerSecond = std::max(bitRate, 0) / 10;
    return {std::max(128L, bytesPerSecond * kDataFillMs / 1000),
            std::max(128L, bytesPerSecond * kDataRefillMs / 1000)};
}

} // namespace ktr::update
