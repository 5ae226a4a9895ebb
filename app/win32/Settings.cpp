#include "app/win32/Settings.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "app/SettingsPath.h"
#include "app/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

std::wstring ProgramPathWide() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2); // a long path: cut off, ask again
    }
}

std::string PerUserFolder() {
    PWSTR folder = nullptr;
    std::string result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)))
        result = Utf8(std::wstring(folder) + L"\\ktr_ldr");
    ::CoTaskMemFree(folder);
    return result;
}

} // namespace

std::string ProgramPath() {
    return Utf8(ProgramPathWide());
}

std::string ProgramFolder() {
    const std::wstring path = ProgramPathWide();
    return Utf8(path.substr(0, path.find_last_of(L"\\/:") + 1));
}

std::string SettingsFilePath() {
    return SettingsFilePathFor(ProgramPath(), {"", PerUserFolder()});
}

} // namespace ktr::app::win32
