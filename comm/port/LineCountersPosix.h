#pragma once
// Line-error and break counters of a POSIX serial device, where the driver keeps them (Linux:
// TIOCGICOUNT on UARTs and most USB adapters; pseudo-terminals keep none and read as zeros).
// The POSIX port turns their changes into the Windows error flags and line events.
#include <sys/ioctl.h>

#include <cstdint>

#if __has_include(<linux/serial.h>)
#include <linux/serial.h>
#endif

#include "comm/port/SerialPort.h"

namespace ktr::comm {

struct LineCounters {
    std::uint64_t breaks = 0, frame = 0, parity = 0, overrun = 0;

    std::uint64_t Errors() const { return frame + parity + overrun; }
    // CE_* flags for what grew since `base`.
    std::uint32_t FlagsSince(const LineCounters &base) const {
        std::uint32_t flags = 0;
        if (overrun != base.overrun) flags |= kCeOverrun;
        if (parity != base.parity) flags |= kCeRxParity;
        if (frame != base.frame) flags |= kCeFrame;
        if (breaks != base.breaks) flags |= kCeBreak;
        return flags;
    }
};

inline LineCounters ReadLineCounters([[maybe_unused]] int fd) {
    LineCounters c;
#if defined(TIOCGICOUNT)
    serial_icounter_struct ic{};
    if (::ioctl(fd, TIOCGICOUNT, &ic) == 0) {
        c.breaks = static_cast<std::uint64_t>(ic.brk);
        c.frame = static_cast<std::uint64_t>(ic.frame);
        c.parity = static_cast<std::uint64_t>(ic.parity);
        c.overrun =
            static_cast<std::uint64_t>(ic.overrun) + static_cast<std::uint64_t>(ic.buf_overrun);
    }
#endif
    return c;
}

} // namespace ktr::comm
