#pragma once
// Reading the lines a family sends: the firmware file as stored, or converted on the PC through
// a temporary plain file that is written, read back and removed before anything is sent. The
// file is read line by line, and the lines are held once, compactly.
#include <string>

#include "codec/LineStore.h"
#include "update/FirmwarePlan.h"

namespace ktr::update {

struct FirmwareLoad {
    bool ok = false;
    codec::LineStore lines; // when ok: at least one line
    std::string message;    // when not ok: what to tell the user
};

// Never writes to or removes firmwarePath; no temporary file is left on any path.
FirmwareLoad LoadFirmwareLines(const FirmwarePlan &plan, const std::filesystem::path &firmwarePath);

} // namespace ktr::update
