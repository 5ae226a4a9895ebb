/*
 * Parses a command-line port into a COM number or a device path, and probes ports by opening and
 * closing them at once through the given factory.
 */
#include "comm/port/PortNames.h"

#include <cctype>

#include "base/Text.h"

namespace ktr::comm {

std::optional<PortArgument> ParsePortArgument(const std::string &text) {
    const std::string upper = ktr::UpperAscii(text);
    // At least one character must follow "COM". Up to nine digits always fit in an int, so stoi
    // cannot overflow; "com12" gives 12.
    if (upper.size() > 3 && upper.compare(0, 3, "COM") == 0) {
        const std::string digits = upper.substr(3);
        bool allDigits = digits.size() <= 9;
        for (char c : digits)
            allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
        if (allDigits) return PortArgument{std::stoi(digits), {}};
    }
    // A device path: anything with a directory separator (/dev/ttyUSB0, \\.\COM12, ./link).
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos)
        return PortArgument{0, text};
    return std::nullopt;
}

OpenResult ProbePort(int portNo, const std::function<std::unique_ptr<SerialPort>()> &makePort) {
    const std::string device = PortDeviceName(portNo);
    // A number that names no device is NotFound without making any port.
    if (device.empty()) return {OpenError::NotFound, {}};
    auto port = makePort();
    OpenResult result = port->Open(device);
    // Only an open that succeeded is closed again.
    if (result) port->Close();
    return result;
}

std::vector<int> ProbePorts(const std::function<std::unique_ptr<SerialPort>()> &makePort,
                            const PortRefused &refused) {
    std::vector<int> found;
    for (int n = 0; n < kPortCount; ++n) {
        const OpenResult result = ProbePort(n, makePort);
        // Missing devices are skipped silently; only devices that exist but refused are reported.
        if (result)
            found.push_back(n);
        else if (refused && result.error != OpenError::NotFound)
            refused(n, result);
    }
    return found;
}

} // namespace ktr::comm
