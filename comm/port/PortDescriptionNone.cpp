// No way to ask the system about adapters in this build: ports are listed without descriptions.
#include "comm/port/PortDescription.h"

namespace ktr::comm {

std::string DescribeDevice(const std::string &) {
    return {};
}

} // namespace ktr::comm
