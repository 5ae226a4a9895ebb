// ktr_ldr_cli ports: the COM ports that can be opened now, one per line: "COMn", a tab, the
// device. Ports that exist but refuse to open are named on standard error with the reason.
#include <iostream>

#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "comm/port/PortNames.h"

namespace ktr::cli {
namespace {

int RunPorts() {
    const auto refused = [](int portNo, const comm::OpenResult &why) {
        std::cerr << "COM" << portNo << ": not available: " << why.detail << "\n";
    };
    const auto ports = comm::ProbePorts(comm::MakeSystemSerialPort, refused);
    for (int portNo : ports)
        std::cout << "COM" << portNo << '\t' << comm::PortDisplayName(portNo) << '\n';
    std::cout.flush();
    if (ports.empty()) std::cerr << "No COM port can be opened now.\n";
    return kOk;
}

} // namespace

void AddPortsCommand(CLI::App &app, int &exitCode) {
    auto *cmd = app.add_subcommand(
        "ports", "List the COM ports that can be opened now: COMn, a tab, the device");
    cmd->callback([&exitCode] { exitCode = RunPorts(); });
}

} // namespace ktr::cli
