// COM port names on Windows: the device of COMn is "\\.\COMn".
#include <windows.h>

#include "comm/port/PortNames.h"

namespace ktr::comm {

std::string PortDeviceName(int portNo) {
    return "\\\\.\\COM" + std::to_string(portNo);
}

std::string PortDisplayName(int portNo) {
    return PortDeviceName(portNo);
}

// A COM port exists while the system's name space maps "COMn" to a device; the key is that
// device's name (\Device\Serial0, \Device\VCP0 ...). Nothing is opened.
std::optional<std::string> PortPresence(int portNo) {
    char target[1024];
    const std::string name = "COM" + std::to_string(portNo);
    if (::QueryDosDeviceA(name.c_str(), target, sizeof target) == 0) return std::nullopt;
    return std::string(target);
}

std::string PortMappingDirectory() {
    return {};
}

} // namespace ktr::comm
