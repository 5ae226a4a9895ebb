#pragma once
// Why a POSIX device did not open, in the seam's terms, with words a user can act on: a device
// this user may not open names the group that owns it and the usual fix.
#include <string>

#include "comm/port/SerialPort.h"

namespace ktr::comm {

OpenResult OpenFailure(int error, const std::string &device);

} // namespace ktr::comm
