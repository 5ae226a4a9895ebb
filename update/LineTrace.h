#pragma once
// A record of the dialogue on the wire: every line sent and every reply line received, each
// with the milliseconds since the trace began and the port's bit rate at that moment.
//
//   "     12 ms   9600 > *MDL"        a line sent (its carriage return not shown)
//   "     31 ms   9600 < KLR880V"     a reply line (the empty entries of CR LF are left out)
//   "   1043 ms  57600 = rate"        the port changed its rate
// Bytes outside 0x20..0x7E are written as \xNN, so one entry is always one text line.
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string_view>

#include "base/Clock.h"

namespace ktr::update {

// Who hears of the lines of an update: a trace, a record.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Any thread.
    virtual void Sent(std::string_view line, int bitRate) = 0;
    virtual void Received(std::string_view line, int bitRate) = 0;
    virtual void RateChanged(int bitRate) = 0;
};

class LineTrace final : public LineSink {
public:
    LineTrace(std::ostream &out, Clock &clock);
    // Any thread; entries never interleave.
    void Sent(std::string_view line, int bitRate) override;
    void Received(std::string_view line, int bitRate) override;
    void RateChanged(int bitRate) override;

private:
    void Write(int bitRate, char direction, std::string_view text);

    std::mutex mutex_;
    std::ostream &out_;
    Clock &clock_;
    std::uint32_t start_;
};

} // namespace ktr::update
