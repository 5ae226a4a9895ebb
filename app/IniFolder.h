#pragma once
// The one setting the program keeps: the folder in which the file-open dialog starts, as
// "INIFOLDER" of section "FILE" of the settings file. Paths and texts are UTF-8.
#include <string>

namespace ktr::app {

// The stored folder; `programFolder` when the file or the key is missing.
std::string ReadIniFolder(const std::string &iniPath, const std::string &programFolder);

// Stores the folder part of the file-open dialog's file name (up to and with its last "\", ":"
// or "/"; empty when it has none). Raises ktr::Exception "Unable to write to <iniPath>" when the
// file cannot be written.
void WriteIniFolder(const std::string &iniPath, const std::string &openDialogFileName);

} // namespace ktr::app
