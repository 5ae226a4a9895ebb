#pragma once
// What Windows says about the serial ports it knows, for the COM port dialog's descriptions.
#include <vector>

#include "app/ComPortPresenter.h"

namespace ktr::app::win32 {

// Every COM port of the system's device list of ports (present ones), with its friendly name
// and maker; empty where the system keeps no such list (Wine).
std::vector<PortDetails> SystemPortDetails();

} // namespace ktr::app::win32
