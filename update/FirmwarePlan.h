#pragma once
// How a family treats a firmware file: sent as stored, or converted on the PC first.
#include <filesystem>
#include <string>
#include <string_view>

#include "codec/FirmwareFile.h"
#include "update/Routing.h"

namespace ktr::update {

struct FirmwarePlan {
    bool convert = false; // false: the lines are sent as stored
    codec::Variant variant = codec::Variant::A;
    int keyRow = 0;            // variant A only
    std::string tempExtension; // the temporary plain file's extension (".mot", ".tmp")
};

// 410: always variant A, key row 2, temporary file with the extension ".mot";
// 508: a ".mot" file (any case) as stored, else variant A, key row 0 for the model name exactly
//      "MR-317V" and 1 otherwise, temporary ".tmp";
// 640: a ".mot" file as stored, else variant B without line feeds, temporary ".tmp";
// 880: always as stored.
FirmwarePlan PlanFor(Family family, std::string_view modelName, const std::filesystem::path &file);

// Human-readable description, e.g. "sent as stored" or "converted: variant A, key row 2".
std::string Describe(const FirmwarePlan &plan);

// The lines the family sends: the file's lines, converted when the plan says so.
codec::ConvertedLines ApplyPlan(const FirmwarePlan &plan, const codec::Lines &fileLines);

// Step E1: the 4 characters that end two characters before the line's end (positions L-5..L-2,
// counting from 1); a line of 4 or 5 characters gives its first 4, a shorter one the whole line.
std::string ExpectedSumOf(std::string_view firstLine);

} // namespace ktr::update
