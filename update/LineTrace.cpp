/*
 * Formats each line event as one text entry, written and flushed under a mutex. The entry carries
 * the milliseconds since construction, taken from the given clock.
 */
#include "update/LineTrace.h"

#include <cstdio>

namespace ktr::update {

LineTrace::LineTrace(std::ostream &out, Clock &clock)
    : out_(out), clock_(clock), start_(clock.now_ms()) {}

void LineTrace::Sent(std::string_view line, int bitRate) {
    Write(bitRate, '>', line);
}
void LineTrace::Received(std::string_view line, int bitRate) {
    Write(bitRate, '<', line);
}
void LineTrace::RateChanged(int bitRate) {
    Write(bitRate, '=', "rate");
}

void LineTrace::Write(int bitRate, char direction, std::string_view text) {
    std::lock_guard lock(mutex_);
    char head[48];
    std::snprintf(head, sizeof head, "%7u ms %6d %c ",
                  static_cast<unsigned>(clock_.now_ms() - start_), bitRate, direction);
    std::string entry = head;
    for (unsigned char c : text) {
        // The backslash is escaped too, so \x in the trace always marks an escape: a backslash is
        // written \x5C.
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            entry += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            entry += escaped;
        }
    }
    out_ << entry << '\n';
    // Flushing each entry keeps the trace current up to the last line, even if the program stops
    // partway.
    out_.flush();
}

} // namespace ktr::update
