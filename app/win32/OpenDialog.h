#pragma once
// The file-open dialog, as the presenters ask for it.
#include <windows.h>

#include <optional>
#include <string>

#include "app/Boxes.h"

namespace ktr::app::win32 {

// The confirmed file name (UTF-8); nothing when the dialog was cancelled.
std::optional<std::string> RunOpenDialog(HWND owner, const OpenFileRequest &request);

} // namespace ktr::app::win32
