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

enum class FaultKind { NoReply, WrongReply, DelayReply, Noise, Break };

// One fault tied to a command, parsed from "CMD[@N][=ARG]".
struct ReplyFault {
    FaultKind kind;
    std::string command;        // CMD: matches itself and CMD followed by a blank and more
    int occurrence = 0;         // 1-based; 0: every matching command
    std::string text = "NG";    // WrongReply
    std::uint32_t delayMs = 0;  // DelayReply
    std::size_t noiseBytes = 8; // Noise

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

// "61B4": refused by every model of family 410.
inline constexpr std::string_view kRefusedBootSum = "61B4";
std::string OtherModelName(std::string_view model);

} // namespace ktr::bootsim
