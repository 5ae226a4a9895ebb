#include "update/FirmwareSource.h"

#include "update/Messages.h"
#include "update/TempFile.h"

namespace ktr::update {
namespace {

FirmwareLoad Failed(std::string message) {
    FirmwareLoad result;
    result.message = std::move(message);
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
    FirmwareLoad result;
    result.ok = true;
    result.lines = std::move(readBack.lines);
    return result;
}

} // namespace

FirmwareLoad LoadFirmwareLines(const FirmwarePlan &plan, const std::string &firmwarePath) {
    auto file = codec::LoadTextLines(firmwarePath);
    if (file.error != codec::LoadError::None)
        return Failed(msg::FileUnreadable(firmwarePath, file.detail));
    if (file.lines.empty()) return Failed(msg::FileEmpty(firmwarePath));
    if (!plan.convert) {
        FirmwareLoad result;
        result.ok = true;
        result.lines = std::move(file.lines);
        return result;
    }
    auto converted = ApplyPlan(plan, file.lines);
    if (!converted.malformed.empty())
        return Failed(msg::FileMalformed(firmwarePath, converted.malformed.front() + 1));
    auto result = ThroughTempFile(firmwarePath, converted.lines, plan.tempExtension);
    if (result.ok && result.lines.empty()) return Failed(msg::FileEmpty(firmwarePath));
    return result;
}

} // namespace ktr::update
