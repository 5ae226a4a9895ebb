/*
 * Reads and writes the start folder through IniFile, under one fixed section and key.
 */
#include "app/IniFolder.h"

#include <filesystem>
#include <system_error>

#include "app/IniFile.h"
#include "base/PathText.h"

namespace ktr::app {
namespace {

constexpr const char *kSection = "FILE";
constexpr const char *kFolderKey = "INIFOLDER";

} // namespace

std::string ReadIniFolder(const std::string &iniPath, const std::string &programFolder) {
    return IniFile(iniPath).ReadString(kSection, kFolderKey, programFolder);
}

std::string ReadIniFolder(const SettingsFiles &files, const std::string &programFolder) {
    std::error_code error;
    // The file beside the program is read only when one is named and the settings file in use
    // surely does not exist; when existence cannot be checked, the settings file itself is read.
    const bool first = !files.besideProgram.empty() &&
                       !std::filesystem::exists(ToPath(files.path), error) && !error;
    return ReadIniFolder(first ? files.besideProgram : files.path, programFolder);
}

void WriteIniFolder(const std::string &iniPath, const std::string &folder) {
    IniFile(iniPath).WriteString(kSection, kFolderKey, folder);
}

} // namespace ktr::app
