#pragma once
// bootsim's command line.
#include <cstdint>
#include <optional>
#include <string>

#include "tools/bootsim/Faults.h"

namespace ktr::bootsim {

struct Options {
    int family = 0;
    std::string model;
    int rate = 9600;
    std::string link;
    bool repeat = false;
    std::string report;
    std::string bootSum = "0000";
    std::uint32_t uleDelayMs = 0;
    bool pace = false;
    std::uint32_t idleTimeoutMs = 0;
    bool verbose = false;
    Faults faults;
};

// Exit codes.
inline constexpr int kExitUpdateOk = 0;
inline constexpr int kExitUpdateNotOk = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitSystem = 3;

// Fills options from the command line. Returns an exit code when the program should stop at once
// (--help: 0; a bad command line: kExitUsage, after a message on stderr).
std::optional<int> ParseOptions(int argc, char **argv, Options &options);

} // namespace ktr::bootsim
