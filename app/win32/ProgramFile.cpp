/*
 * Finds the running program's own path through GetModuleFileNameW, growing the buffer until the
 * path fits, and derives from it the folder and the product version of the version resource.
 */
#include "app/win32/ProgramFile.h"

#include <windows.h>

#include <vector>

#include "app/MainPresenter.h"
#include "app/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

std::wstring ProgramPathWide() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut off; a failure returns 0 and
        // gives an empty path.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2); // a long path: cut off, ask again
    }
}

} // namespace

std::string ProgramPath() {
    return Utf8(ProgramPathWide());
}

std::string ProgramFolder() {
    const std::wstring path = ProgramPathWide();
    // Keeps everything up to the last separator: "C:\Tools\ktr_ldr.exe" gives "C:\Tools\", and a
    // name with no separator gives empty text.
    return Utf8(path.substr(0, path.find_last_of(L"\\/:") + 1));
}

std::string VersionTextOfProgram() {
    const std::wstring path = ProgramPathWide();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) ||
        !fixed || length < sizeof *fixed)
        return {};
    return MainPresenter::ProductVersionText(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
}

} // namespace ktr::app::win32
