#pragma once
// From a firmware file's name to the scanner model, its update family and its instructions.
#include <string>
#include <string_view>

namespace ktr::update {

enum class Family { F410, F508, F640, F880 };

// "410", "508", "640" or "880".
const char *FamilyName(Family family);

struct Route {
    Family family;
    char instruction;    // 'A' .. 'E'
    bool baudSelectable; // the user may choose the transfer rate (guided mode)
};

// Looks the upper-cased model name up in the routing table; every name no row holds (the empty
// name included) goes to family 880 with instruction text B.
Route RouteModel(std::string_view modelName);

// The file-name part of a path (after the last '\', ':' or '/') up to its first '_'; empty when
// the name has no '_' or begins with one. The extension plays no part.
std::string ModelNameFromPath(std::string_view path);

// Where a path is cut: after its last '\' or ':' as on Windows, and after '/' everywhere, so that
// a Linux path gives the same parts as its Windows twin.
inline constexpr std::string_view kPathDelimiters = "\\:/";

// The file-name part of a path (after the last '\', ':' or '/').
std::string_view FileNamePart(std::string_view path);
// The folder part of a path: up to and with its last '\', ':' or '/'; empty when it has none.
std::string_view FolderPart(std::string_view path);

// Instruction text 'A' .. 'E' (exact bytes; "\n" line feeds).
const std::string &InstructionText(char letter);
// Appended to every instruction text; begins with two line feeds.
const std::string &WarningText();
// Shown by all four families when the boot loader's sum differs.
const std::string &ChecksumFailedText();

} // namespace ktr::update
