#pragma once
// Loading the firmware file for a sub-command, with the user's message and exit code on failure.
#include <filesystem>
#include <optional>
#include <string>

#include "codec/FirmwareFile.h"
#include "update/FirmwarePlan.h"
#include "update/Routing.h"

namespace ktr::cli {

struct FirmwareInput {
    std::filesystem::path path;
    std::string modelName;
    update::Route route;
    update::FirmwarePlan plan;
    codec::Lines fileLines; // as stored
    codec::Lines sentLines; // as the family sends them
};

// Loads and plans the file; on failure prints "ktr_ldr_cli: ..." to standard error and stores
// the exit code (missing, unreadable, empty, malformed) in exitCode.
std::optional<FirmwareInput> LoadFirmwareInput(const std::filesystem::path &path, int &exitCode);

} // namespace ktr::cli
