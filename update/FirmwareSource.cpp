#include "update/FirmwareSource.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/PathText.h"
#include "codec/FirmwareFile.h"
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

// What the lines of a file can take at most (its size; a file that grows meanwhile is still
// read whole, only the room is then grown). 0 when it cannot be told or is beyond any firmware.
std::size_t FileBytes(const std::filesystem::path &path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec || size > codec::kMaxFirmwareFileBytes ? 0 : static_cast<std::size_t>(size);
}

FirmwareLoad Loaded(codec::LineStore lines) {
    FirmwareLoad result;
    result.ok = true;
    result.lines = std::move(lines);
    return result;
}

// Converts the file line by line into a fresh temporary file and reads that back, as the plain
// file the scanner receives.
FirmwareLoad ThroughTempFile(const std::filesystem::path &firmwarePath, const FirmwarePlan &plan) {
    TempFile temp(firmwarePath, plan.tempExtension);
    const std::string tempName = ShownPath(temp.tried()); // the name really tried
    if (temp.path().empty()) return Failed(msg::TempFileFailed(tempName, temp.error()));
    std::ofstream out(temp.path(), std::ios::binary | std::ios::trunc);
    const auto input = WriteSentLines(firmwarePath, plan, out);
    if (!input.ok()) return Failed(input.message);
    out.close();
    if (out.fail()) return Failed(msg::TempFileFailed(tempName, std::strerror(errno)));
    codec::LineStore lines;
    lines.Reserve(FileBytes(temp.path()));
    const auto readBack =
        codec::ForEachTextLine(temp.path(), [&](std::string_view line) { lines.Append(line); });
    if (readBack.error != codec::LoadError::None)
        return Failed(msg::TempFileFailed(tempName, "it cannot be read back: " + readBack.detail));
    if (lines.empty()) return Failed(msg::FileEmpty(ShownPath(firmwarePath)));
    return Loaded(std::move(lines));
}

} // namespace

FirmwareLoad LoadFirmwareLines(const FirmwarePlan &plan,
                               const std::filesystem::path &firmwarePath) {
    if (plan.convert) return ThroughTempFile(firmwarePath, plan);
    codec::LineStore lines;
    lines.Reserve(FileBytes(firmwarePath));
    const auto input = ScanFirmwareInput(
        firmwarePath, plan, [&](std::string_view, std::string_view sent) { lines.Append(sent); });
    if (!input.ok()) return Failed(input.message);
    return Loaded(std::move(lines));
}

} // namespace ktr::update
