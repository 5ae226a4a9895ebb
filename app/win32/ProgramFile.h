#pragma once
// What the program knows of its own file: its path and folder, and its version resource.
#include <string>

namespace ktr::app::win32 {

// The program file's full path (UTF-8).
std::string ProgramPath();
// Its folder, ending in a backslash: the file-open dialog's folder when none is stored.
std::string ProgramFolder();
// The product version of the program's version resource, "1.5.2.0"; empty when it has none.
std::string VersionTextOfProgram();

} // namespace ktr::app::win32
