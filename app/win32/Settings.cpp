/*
 * Gives the Windows program its settings places: the .exe's path with the per-user folder from
 * PerUserFolder as the second place.
 */
#include "app/win32/Settings.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "app/win32/ProgramFile.h"
#include "app/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

// ktr_ldr under the user's LocalAppData, in UTF-8, or empty when the shell names no such folder;
// the shell's string is freed whichever way the call went.
std::string PerUserFolder() {
    PWSTR folder = nullptr;
    std::string result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)))
        result = Utf8(std::wstring(folder) + L"\\ktr_ldr");
    ::CoTaskMemFree(folder);
    return result;
}

} // namespace

SettingsFiles SettingsFilesOfProgram() {
    return SettingsFilesFor(ProgramPath(), {"", PerUserFolder()});
}

} // namespace ktr::app::win32
