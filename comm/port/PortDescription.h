#pragma once
// What the system calls the adapter behind a serial device ("FT232R USB UART"), for a port list
// that says which adapter is which. Empty when the system does not know, and on systems where
// this build has no way to ask. Opens nothing.
#include <string>

namespace ktr::comm {

std::string DescribeDevice(const std::string &device);

} // namespace ktr::comm
