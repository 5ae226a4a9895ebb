#pragma once
// The Windows program's places for its settings file (app/SettingsPath.h): beside the .exe, or
// in the user's local application data folder when the .exe's folder cannot be written.
#include "app/SettingsPath.h"

namespace ktr::app::win32 {

SettingsFiles SettingsFilesOfProgram();

} // namespace ktr::app::win32
