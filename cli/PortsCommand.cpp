// ktr_ldr_cli ports: the COM ports that can be opened now, one per line: "COMn", a tab, the
// device and, where the system knows it, a tab and the adapter's description. Ports that exist
// but refuse to open are named on standard error with the reason.
#include <iostream>

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "comm/port/PortDescription.h"
#include "comm/port/PortNames.h"

namespace ktr::cli {
namespace {

int RunPorts() {
    const auto refused = [](int portNo, const comm::OpenResult &why) {
        std::cerr << "COM" << portNo << ": not available: " << why.detail << "\n";
    };
    const auto ports = comm::ProbePorts(comm::MakeSystemSerialPort, refused);
    for (int portNo : ports) {
        const std::string device = comm::PortDisplayName(portNo);
        const std::string description = comm::DescribeDevice(device);
        std::cout << "COM" << portNo << '\t' << device;
        if (!description.empty()) std::cout << '\t' << description;
        std::cout << '\n';
    }
    std::cout.flush();
    if (ports.empty()) std::cerr << "No COM port can be opened now.\n";
    return kOk;
}

} // namespace

void AddPortsCommand(CLI::App &app, int &exitCode) {
    auto *cmd = app.add_subcommand(
        "ports",
        "List the COM ports that can be opened now: COMn, the device and, where known, the "
        "adapter's description, separated by tabs");
    cmd->callback([&exitCode] { exitCode = RunPorts(); });
}

} // namespace ktr::cli
