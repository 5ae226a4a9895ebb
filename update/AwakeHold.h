#pragma once
// While firmware is on the line the computer must stay up: a scanner left half-written has to
// be started again from its boot mode. An update holds the system awake from its worker's start
// to its end through an AwakeHold, made by an injected factory as the port and the clock are.
// What is held off is the system's to say: sleep and idle sleep, and where the system lets a
// program refuse them, log-off and shut-down.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ktr::update {

// Who holds the system, and why, as the system's own dialogs show it.
inline constexpr std::string_view kAwakeWho = "KTR_LDR";
inline constexpr std::string_view kAwakeWhy =
    "Updating scanner firmware: do not turn off the computer";

// Lasts as long as the object.
class AwakeHold {
public:
    virtual ~AwakeHold() = default;
};

// A hold, or null with `problem` set to what the system said. Called on the worker's thread,
// which also releases the hold.
using AwakeHoldFactory = std::function<std::unique_ptr<AwakeHold>(std::string &problem)>;

// The system's own: on Linux logind's inhibitor lock and the desktop portal's (either will do),
// on Windows the thread's execution state.
std::unique_ptr<AwakeHold> HoldSystemAwake(std::string &problem);

} // namespace ktr::update
