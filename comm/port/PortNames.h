#pragma once
// COM port names and system devices. Users speak of "COMn"; the system opens a device:
// - Windows: "\\.\COMn".
// - POSIX: the link "comN" (lower case) in a port directory: $KTR_LDR_PORTS when set, else
//   the per-user directory ($XDG_CONFIG_HOME or ~/.config)/ktr_ldr/ports when it exists, else a
//   fixed table: COM1-COM32 = /dev/ttyS0-31, COM33-COM64 = /dev/ttyUSB0-31,
//   COM65-COM96 = /dev/ttyACM0-31 (other numbers name no device).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/port/SerialPort.h"

namespace ktr::comm {

// The device that PortOpen opens for COM port `portNo`; empty when the number names none.
std::string PortDeviceName(int portNo);

// What a user recognises for COM port `portNo`: the device a port-directory link points to, or
// the device itself.
std::string PortDisplayName(int portNo);

// What is behind COM port `portNo` now, as a key that changes whenever the device appears, goes,
// is replaced or has its owner or permissions changed; nothing when no device is there. It opens
// nothing and costs a few system calls, so a port list can look again every second.
std::optional<std::string> PortPresence(int portNo);

// The folder whose links map COM numbers to devices, when one is in use; empty otherwise.
std::string PortMappingDirectory();

// A port as the command line gives it: "COM5" (any letter case) or a device path.
struct PortArgument {
    int portNo = 0;     // from "COMn"; 0 for a device path
    std::string device; // a device path; empty for "COMn"
};
std::optional<PortArgument> ParsePortArgument(const std::string &text);

// COM port numbers run from 0 to kPortCount - 1.
inline constexpr int kPortCount = 255;

// Opens COM port portNo and closes it again at once: whether it can be opened at this moment
// (NotFound when the number names no device).
OpenResult
ProbePort(int portNo,
          const std::function<std::unique_ptr<SerialPort>()> &makePort = MakeSystemSerialPort);

// The COM ports 0 to 254 that can be opened at this moment: each is probed (opened and closed
// again at once). A port that does not exist or that another program holds is left out; `refused`,
// when given, hears of every port whose device exists but did not open (busy, no permission ...).
using PortRefused = std::function<void(int portNo, const OpenResult &why)>;
std::vector<int>
ProbePorts(const std::function<std::unique_ptr<SerialPort>()> &makePort = MakeSystemSerialPort,
           const PortRefused &refused = {});

} // namespace ktr::comm
