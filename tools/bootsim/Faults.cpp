/*
 * Turns fault flag values such as "*SPD 4@2=NG" into ReplyFault records and decides which received
 * commands a fault applies to. It also makes the bytes that the Noise and Flood faults send: fixed
 * pseudo-random noise, and printable filler produced in pieces. A misleading model name comes from
 * OtherModelName. Parse errors are thrown as std::invalid_argument, naming the whole option, so
 * the command line code can report them.
 */
#include "tools/bootsim/Faults.h"

#include <charconv>
#include <stdexcept>

namespace ktr::bootsim {
namespace {

// The whole text must be unsigned decimal digits. Empty text, a sign, trailing characters ("12x"
// stops at 'x') or a value beyond 64 bits all throw.
std::uint64_t ParseNumber(std::string_view text, std::string_view what, std::string_view option) {
    std::uint64_t value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw std::invalid_argument("bad " + std::string(what) + " in fault \"" +
                                    std::string(option) + "\"");
    return value;
}

} // namespace

// "*PGL" matches "*PGL" and "*PGL 110000000" but not "*PGLX", because the character right after
// the prefix must be a blank.
bool ReplyFault::Matches(std::string_view key) const {
    if (key == command) return true;
    return key.size() > command.size() && key.substr(0, command.size()) == command &&
           key[command.size()] == ' ';
}

// The text is split at the first '=' before looking for '@', so TEXT may hold '@' or '='. Then the
// last '@' of the remainder is taken. For "*SPD 4@2=NG" the argument is "NG", the occurrence is 2
// and the command is "*SPD 4". "@0" and an empty command are refused.
ReplyFault ParseReplyFault(FaultKind kind, std::string_view option) {
    ReplyFault fault{kind, {}};
    std::string_view rest = option;
    std::optional<std::string_view> arg;
    if (auto eq = rest.find('='); eq != std::string_view::npos) {
        arg = rest.substr(eq + 1);
        rest = rest.substr(0, eq);
    }
    if (auto at = rest.rfind('@'); at != std::string_view::npos) {
        fault.occurrence = static_cast<int>(ParseNumber(rest.substr(at + 1), "occurrence", option));
        if (fault.occurrence < 1)
            throw std::invalid_argument("occurrences count from 1: " + std::string(option));
        rest = rest.substr(0, at);
    }
    if (rest.empty())
        throw std::invalid_argument("fault without a command: \"" + std::string(option) + "\"");
    fault.command = std::string(rest);

    switch (kind) {
    case FaultKind::WrongReply:
        if (arg) fault.text = std::string(*arg);
        break;
    case FaultKind::DelayReply:
        if (!arg) throw std::invalid_argument("delay needs =MS: \"" + std::string(option) + "\"");
        fault.delayMs = static_cast<std::uint32_t>(ParseNumber(*arg, "delay", option));
        break;
    case FaultKind::Noise:
        if (arg) fault.noiseBytes = ParseNumber(*arg, "byte count", option);
        break;
    case FaultKind::Flood: {
        if (!arg)
            throw std::invalid_argument("a flood needs =BYTES: \"" + std::string(option) + "\"");
        std::string_view bytes = *arg;
        // "1000/80" gives 1000 filler bytes with a CR LF after every 80. Without a slash floodLine
        // stays 0, so no line ends are added.
        if (auto slash = bytes.find('/'); slash != std::string_view::npos) {
            fault.floodLine = ParseNumber(bytes.substr(slash + 1), "line length", option);
            if (fault.floodLine == 0)
                throw std::invalid_argument("a flood's lines need a byte: \"" +
                                            std::string(option) + "\"");
            bytes = bytes.substr(0, slash);
        }
        fault.floodBytes = ParseNumber(bytes, "byte count", option);
        if (fault.floodBytes == 0)
            throw std::invalid_argument("a flood needs a byte: \"" + std::string(option) + "\"");
        break;
    }
    case FaultKind::NoReply:
    // NoReply and Break need only the command, so any =value is an error rather than being
    // ignored.
    case FaultKind::Break:
        if (arg)
            throw std::invalid_argument("this fault takes no =value: \"" + std::string(option) +
                                        "\"");
        break;
    }
    return fault;
}

// Uses a linear congruential generator from a fixed seed, wrapping modulo 2^32, so the same count
// always gives the same bytes. Setting bit 7 keeps each byte in 0x80..0xFF, away from CR (0x0D)
// and LF (0x0A).
std::string NoiseBytes(std::size_t count) {
    std::string bytes;
    std::uint32_t state = 0x2545F491u;
    while (bytes.size() < count) {
        state = state * 1103515245u + 12345u;
        char c = static_cast<char>(0x80 | ((state >> 16) & 0x7F));
        bytes.push_back(c);
    }
    return bytes;
}

// The line-end check comes before the filler check. So when the filler runs out exactly at a line
// boundary, a last CR LF still follows, if not in this call then in the next. A CR LF added when
// one byte of room is left makes the result maxBytes + 1, which the reserve allows for. Once the
// filler and any last line end are out, the result is empty.
std::string FloodText::Next(std::size_t maxBytes) {
    std::string bytes;
    bytes.reserve(maxBytes + 1);
    while (bytes.size() < maxBytes) {
        if (line_ != 0 && column_ == line_) {
            bytes += "\r\n";
            column_ = 0;
        } else if (left_ > 0) {
            bytes += next_;
            next_ = next_ == '~' ? '!' : static_cast<char>(next_ + 1);
            --left_;
            ++column_;
        } else {
            break;
        }
    }
    return bytes;
}

// Appending a suffix keeps the name different from the configured model for any model, including
// an empty one.
std::string OtherModelName(std::string_view model) {
    return std::string(model) + "-OTHER";
}

} // namespace ktr::bootsim
