// COM port names on Windows: the device of COMn is "\\.\COMn".
#include "comm/port/PortNames.h"

namespace ktr::comm {

std::string PortDeviceName(int portNo) {
    return "\\\\.\\COM" + std::to_string(portNo);
}

std::string PortDisplayName(int portNo) {
    return PortDeviceName(portNo);
}

} // namespace ktr::comm
