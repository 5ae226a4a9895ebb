#pragma once
// Line rates as a UART sees them: termios speed codes <-> bit/s, and reading no faster than the
// line delivers (10 bits a byte: start, 8 data, stop).
#include <cstddef>
#include <cstdint>
#include <termios.h>

namespace ktr::bootsim {

// 0 for a code that is not one of the usual rates.
int BitsPerSecond(speed_t code);
bool IsKnownRate(int bitsPerSecond);

// The rate the loader set on its end of the line (a pty keeps 8 data bits without parity
// whatever is asked, so the framing cannot differ). 0 for an unusual rate.
int RateOf(const termios &tio);

class Pacer {
public:
    explicit Pacer(bool enabled) : enabled_(enabled) {}
    // Bytes that may be read at nowUs (0: none yet).
    std::size_t Allowance(std::int64_t nowUs, int rate) const;
    // Microseconds until Allowance() is not 0.
    std::int64_t WaitUs(std::int64_t nowUs) const;
    // bytes were read at nowUs out of the asked Allowance().
    void Consumed(std::size_t bytes, std::size_t asked, std::int64_t nowUs, int rate);

private:
    bool enabled_;
    bool busy_ = false;       // the last read took all it was allowed: more was waiting
    std::int64_t nextUs_ = 0; // when the line has delivered what was consumed so far
};

} // namespace ktr::bootsim
