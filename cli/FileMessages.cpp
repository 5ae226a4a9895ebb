/*
 * Reads the firmware file, then derives the model name, route and plan from its path and converts
 * the lines for sending. Each failure goes through Fail, which prints the message, sets exitCode
 * and yields an empty result. On success the caller receives both the stored and the sent lines.
 */
#include "cli/FileMessages.h"

#include <iostream>

#include "cli/ExitCodes.h"

namespace ktr::cli {
namespace {

// Returning nullopt lets each caller write "return Fail(...)" as its empty optional.
std::nullopt_t Fail(int &exitCode, int code, const std::string &message) {
    std::cerr << "ktr_ldr_cli: " << message << "\n";
    exitCode = code;
    return std::nullopt;
}

} // namespace

std::optional<FirmwareInput> LoadFirmwareInput(const std::filesystem::path &path, int &exitCode) {
    const std::string name = path.string();
    auto loaded = codec::LoadTextLines(path);
    switch (loaded.error) {
    case codec::LoadError::Missing:
        return Fail(exitCode, kFileProblem,
                    "firmware file " + name + " not found (" + loaded.detail + ")");
    case codec::LoadError::Unreadable:
        return Fail(exitCode, kFileUnreadable,
                    "cannot read firmware file " + name + ": " + loaded.detail);
    case codec::LoadError::None:
        break;
    }
    // Checked only after a successful read, before any planning.
    if (loaded.lines.empty())
        return Fail(exitCode, kFileEmpty, "firmware file " + name + " is empty");

    FirmwareInput input;
    input.path = path;
    input.modelName = update::ModelNameFromPath(name);
    input.route = update::RouteModel(input.modelName);
    input.plan = update::PlanFor(input.route.family, input.modelName, path);
    auto converted = update::ApplyPlan(input.plan, loaded.lines);
    if (!converted.malformed.empty()) {
        const auto first = converted.malformed.front();
        return Fail(exitCode, kFileMalformed,
                    "firmware file " + name + " cannot be converted: line " +
                        std::to_string(first + 1) + " is not a complete S-record (" +
                        std::to_string(converted.malformed.size()) + " such line(s))");
    }
    // The lines are moved only now, because ApplyPlan above still reads them.
    input.fileLines = std::move(loaded.lines);
    input.sentLines = std::move(converted.lines);
    return input;
}

} // namespace ktr::cli
