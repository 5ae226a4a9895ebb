#include "update/FirmwareSource.h"

#include "update/FirmwareInput.h"
#include "update/Messages.h"
#include "update/TempFile.h"

namespace ktr::update {
namespace {

FirmwareLoad Failed(const std::string &message) {
    FirmwareLoad result;
    result.message = message + std::string(msg::kNothingSent);
    return result;
}

// Writes the converted lines to a fresh temporary file and reads them back, as the plain file
// the scanner receives.
FirmwareLoad ThroughTempFile(const std::string &firmwarePath, const codec::Lines &converted,
                             const std::string &extension) {
    TempFile temp(firmwarePath, extension);
    const std::string tempName =
        temp.path().empty() ? firmwarePath + extension : temp.path().string();
    if (temp.path().empty()) return Failed(msg::TempFileFailed(tempName, temp.error()));
    std::string reason;
    if (!codec::SaveCrLfLines(temp.path(), converted, &reason))
        return Failed(msg::TempFileFailed(tempName, reason));
    auto readBack = codec::LoadTextLines(temp.path());
    if (readBack.error != codec::LoadError::None)
        return Failed(msg::TempFileFailed(tempName, "it cannot be read back: " + readBack.detail));
    if (readBack.lines.empty()) return Failed(msg::FileEmpty(firmwarePath));
    FirmwareLoad result;
    result.ok = true;
    result.lines = std::move(readBack.lines);
    return result;
}

} // namespace

FirmwareLoad LoadFirmwareLines(const FirmwarePlan &plan, const std::string &firmwarePath) {
    auto input = LoadFirmwareInput(firmwarePath, plan);
    if (!input.ok()) return Failed(input.message);
    if (plan.convert)
        return ThroughTempFile(firmwarePath, input.input.sentLines, plan.tempExtension);
    FirmwareLoad result;
    result.ok = true;
    result.lines = std::move(input.input.sentLines);
    return result;
}

} // namespace ktr::update
