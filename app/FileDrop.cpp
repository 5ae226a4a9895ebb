#include "app/FileDrop.h"

#include <algorithm>

namespace ktr::app {
namespace {

bool IsFirmwareExtension(const std::string &name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); });
    return extension == ".SCN" || extension == ".MOT";
}

} // namespace

std::optional<std::string> FirmwareFileOf(const std::vector<std::string> &dropped) {
    for (const std::string &name : dropped)
        if (IsFirmwareExtension(name)) return name;
    return std::nullopt;
}

} // namespace ktr::app
