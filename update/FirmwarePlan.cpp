/*
 * Maps a family, model name and file to a conversion plan, describes a plan as text, applies it to
 * lines held in memory, and cuts the expected sum out of a first line.
 */
#include "update/FirmwarePlan.h"

#include <algorithm>

#include "base/PathText.h"
#include "base/Text.h"
#include "codec/Scramble.h"

namespace ktr::update {
namespace {

// Comparing upper-cased matches ".mot" and ".Mot" alike; a name without an extension gives an
// empty text and never matches.
bool IsMotFile(const std::filesystem::path &file) {
    return UpperAscii(PathString(file.extension())) == ".MOT";
}

} // namespace

FirmwarePlan PlanFor(Family family, std::string_view modelName, const std::filesystem::path &file) {
    switch (family) {
    case Family::F410:
        return {true, codec::Variant::A, codec::kKeyRow410, ".mot"};
    case Family::F508:
        if (IsMotFile(file)) return {};
        return {true, codec::Variant::A,
                modelName == "MR-317V" ? codec::kKeyRowMR317V : codec::kKeyRow508, ".tmp"};
    case Family::F640:
        if (IsMotFile(file)) return {};
        return {true, codec::Variant::BNoLineFeed, 0, ".tmp"};
    case Family::F880:
        return {};
    }
    // Reached only for a value outside the listed families, which gets the default as-stored plan.
    return {};
}

std::string Describe(const FirmwarePlan &plan) {
    if (!plan.convert) return "sent as stored";
    if (plan.variant == codec::Variant::A)
        return "converted: variant A, key row " + std::to_string(plan.keyRow);
    return "converted: variant B, line feeds removed";
}

codec::ConvertedLines ApplyPlan(const FirmwarePlan &plan, const codec::Lines &fileLines) {
    if (!plan.convert) return {fileLines, {}};
    return codec::ConvertLines(fileLines, plan.variant, plan.keyRow);
}

std::string ExpectedSumOf(std::string_view firstLine) {
    const std::size_t length = firstLine.size();
    // A 10-character line gives start 4, so the result is characters 5 to 8: "ABCDEFGHIJ" yields
    // "EFGH".
    const std::size_t start = length > 6 ? length - 6 : 0;
    return std::string(firstLine.substr(start, 4));
}

} // namespace ktr::update
