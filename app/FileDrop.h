#pragma once
// The one rule for files dropped anywhere on the main window, the file box included.
#include <optional>
#include <string>
#include <vector>

namespace ktr::app {

// The file that goes into the file box: the first of the dropped local files (UTF-8 paths; empty
// for anything that is no local file) whose extension (from the last ".") is ".scn" or ".mot" in
// any letter case. Nothing when no dropped file qualifies.
std::optional<std::string> FirmwareFileOf(const std::vector<std::string> &dropped);

} // namespace ktr::app
