#pragma once
// The COM ports that can be opened, kept up to date while something shows them: Start probes
// every port once (opened and closed again at once, as ProbePorts does); each Poll then looks at
// what is behind every COM number (PortPresence, which opens nothing) and probes only a port
// whose device came or changed since it was last seen. A port whose device went is dropped. A
// port that was probed is never opened again until its device changes, so a port that another
// program held when it appeared stays out of the list until it is plugged in anew.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/port/PortNames.h"
#include "comm/port/SerialPort.h"

namespace ktr::comm {

class PortWatch {
public:
    using PortFactory = std::function<std::unique_ptr<SerialPort>()>;
    using Presence = std::function<std::optional<std::string>(int portNo)>;

    struct Changes {
        std::vector<int> removed; // ports to take out of the list (before `added`)
        std::vector<int> added;   // ports to put in; a replaced device can be in both
        bool empty() const { return removed.empty() && added.empty(); }
    };

    explicit PortWatch(PortFactory makePort = MakeSystemSerialPort,
                       Presence presence = PortPresence);

    // Probes the ports 0 to 254 and returns those that opened.
    const std::vector<int> &Start();
    // Looks again; see above.
    Changes Poll();
    // The ports that opened, in ascending order.
    const std::vector<int> &Ports() const { return ports_; }

private:
    PortFactory makePort_;
    Presence presence_;
    std::array<std::optional<std::string>, kPortCount> seen_; // presence when last probed
    std::vector<int> ports_;
};

} // namespace ktr::comm
