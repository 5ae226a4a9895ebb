#pragma once
// The one setting the program keeps: the folder in which the file-open dialog starts, as
// "INIFOLDER" of section "FILE" of the settings file. Paths and texts are UTF-8.
#include <string>

#include "app/SettingsPath.h"

namespace ktr::app {

// The stored folder; `programFolder` when the file or the key is missing.
std::string ReadIniFolder(const std::string &iniPath, const std::string &programFolder);

// The same from the settings file in use; while it does not exist, from the file beside the
// program that it took the place of.
std::string ReadIniFolder(const SettingsFiles &files, const std::string &programFolder);

// Stores `folder` (MainPresenter::IniFolderToStore). Raises ktr::Exception "Unable to write to
// <iniPath>" when the file cannot be written.
void WriteIniFolder(const std::string &iniPath, const std::string &folder);

} // namespace ktr::app
