#include "update/FirmwareInput.h"

#include <algorithm>

#include "codec/SRecord.h"
#include "update/Messages.h"

namespace ktr::update {
namespace {

FirmwareInputResult Failed(FileError error, std::string message) {
    FirmwareInputResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

} // namespace

FirmwareInputResult LoadFirmwareInput(const std::filesystem::path &path) {
    const std::string modelName = ModelNameFromPath(path.string());
    const Route route = RouteModel(modelName);
    auto result = LoadFirmwareInput(path, PlanFor(route.family, modelName, path));
    result.input.modelName = modelName;
    result.input.route = route;
    return result;
}

FirmwareInputResult LoadFirmwareInput(const std::filesystem::path &path, const FirmwarePlan &plan) {
    const std::string name = path.string();
    auto loaded = codec::LoadTextLines(path);
    switch (loaded.error) {
    case codec::LoadError::Missing:
        return Failed(FileError::Missing, msg::FileMissing(name, loaded.detail));
    case codec::LoadError::NotAFile:
        return Failed(FileError::NotAFile, msg::FileNotAFile(name));
    case codec::LoadError::TooLarge:
        return Failed(FileError::TooLarge, msg::FileTooLarge(name, codec::kMaxFirmwareFileBytes));
    case codec::LoadError::Unreadable:
        return Failed(FileError::Unreadable, msg::FileUnreadable(name, loaded.detail));
    case codec::LoadError::None:
        break;
    }
    if (loaded.lines.empty()) return Failed(FileError::Empty, msg::FileEmpty(name));
    // Whatever the family does with the lines: binary data is no S-record file.
    if (loaded.zeroByte) return Failed(FileError::NotText, msg::FileNotText(name));
    if (std::ranges::none_of(loaded.lines, codec::IsDataRecordLine))
        return Failed(FileError::NoData, msg::FileNoData(name));

    auto converted = ApplyPlan(plan, loaded.lines);
    if (!converted.malformed.empty())
        return Failed(
            FileError::Malformed,
            msg::FileMalformed(name, converted.malformed.front() + 1, converted.malformed.size()));
    FirmwareInputResult result;
    result.input.path = path;
    result.input.plan = plan;
    result.input.fileLines = std::move(loaded.lines);
    result.input.sentLines = std::move(converted.lines);
    return result;
}

} // namespace ktr::update
