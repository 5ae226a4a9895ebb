/*
 * Picks the firmware file out of a drop by its extension alone, taking the first name that
 * qualifies.
 */
#include "app/FileDrop.h"

#include "base/Text.h"

namespace ktr::app {
namespace {

bool IsFirmwareExtension(const std::string &name) {
    // The extension runs from the last dot, so "fw.v2.mot" qualifies, "a.scn.bak" does not, and a
    // name without a dot, an empty one included, never does.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = UpperAscii(std::string_view(name).substr(dot));
    return extension == ".SCN" || extension == ".MOT";
}

} // namespace

std::optional<std::string> FirmwareFileOf(const std::vector<std::string> &dropped) {
    for (const std::string &name : dropped)
        if (IsFirmwareExtension(name)) return name;
    return std::nullopt;
}

} // namespace ktr::app
