#pragma once
// What --structure-window shows the table's structure in: the Win32 window on Windows, the Qt
// window in a build with Qt, nothing in a build without either (CMake picks the source file).
#include <memory>
#include <string>

#include "components/dbf/Dialogs.h"

namespace ktr::dbfview {

// This build's windows, ready to show; null, with the reason in `whyNot`, when there are none.
std::unique_ptr<dbf::DbfDialogs> OpenWindows(std::string &whyNot);

} // namespace ktr::dbfview
