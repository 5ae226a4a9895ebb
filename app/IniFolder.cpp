#include "app/IniFolder.h"

#include "app/IniFile.h"
#include "update/Routing.h"

namespace ktr::app {
namespace {

constexpr const char *kSection = "FILE";
constexpr const char *kFolderKey = "INIFOLDER";

} // namespace

std::string ReadIniFolder(const std::string &iniPath, const std::string &programFolder) {
    return IniFile(iniPath).ReadString(kSection, kFolderKey, programFolder);
}

void WriteIniFolder(const std::string &iniPath, const std::string &openDialogFileName) {
    IniFile(iniPath).WriteString(kSection, kFolderKey, update::FolderPart(openDialogFileName));
}

} // namespace ktr::app
