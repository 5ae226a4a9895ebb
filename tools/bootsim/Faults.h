#pragma once
// Faults on demand: what the simulated boot loader does wrong, and when.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::bootsim {

// Names of the two events that are not commands.
inline constexpr std::string_view kLoneCrKey = "CR";
inline constexpr std::string_view kEndKey = "END";

enum class FaultKind { NoReply, WrongReply, DelayReply, Noise, Break, Flood };

// One fault tied to a command, parsed from "CMD[@N][=ARG]".
struct ReplyFault {
    FaultKind kind;
    std::string command;        // CMD: matches itself and CMD followed by a blank and more
    int occurrence = 0;         // 1-based; 0: every matching command
    std::string text = "NG";    // WrongReply
    std::uint32_t delayMs = 0;  // DelayReply
    std::size_t noiseBytes = 8; // Noise
    std::size_t floodBytes = 0; // Flood: filler bytes
    std::size_t floodLine = 0;  // Flood: a line end after every this many (0: none)

    bool Matches(std::string_view key) const;
};

// Parses one flag's value; throws std::invalid_argument with a message for the user.
ReplyFault ParseReplyFault(FaultKind kind, std::string_view option);

struct Faults {
    bool silent = false;
    bool wrongModel = false;
    bool wrongSum = false;
    bool noSum = false;
    std::optional<std::size_t> hangupAfter; // data-mode lines
    std::vector<ReplyFault> replyFaults;
};

// Deterministic noise: bytes a receiver makes of a signal at the wrong rate (never CR or LF).
std::string NoiseBytes(std::size_t count);

// A flood's bytes, made as they go out so that a flood of any size costs no memory: printable
// filler, the characters '!' to '~' in turn (no blank, so trimming leaves a line as it is), with a
// CR LF after every lineBytes of them (none when 0).
class FloodText {
public:
    FloodText(std::size_t fillerBytes, std::size_t lineBytes)
        : left_(fillerBytes), line_(lineBytes) {}
    // The next bytes of the flood, at most about maxBytes; empty at its end.
    std::string Next(std::size_t maxBytes);

private:
    std::size_t left_;
    std::size_t line_;
    std::size_t column_ = 0;
    char next_ = '!';
};

// "61B4": refused by every model of family 410.
inline constexpr std::string_view kRefusedBootSum = "61B4";
std::string OtherModelName(std::string_view model);

} // namespace ktr::bootsim
