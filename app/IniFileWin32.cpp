// Profile files on Windows: the system's private-profile functions, with UTF-8 on our side.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "app/IniFile.h"
#include "base/Exception.h"

namespace ktr {
namespace {

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

} // namespace

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::wstring file = Wide(path_), sec = Wide(section), k = Wide(key),
                       def = Wide(defaultValue);
    // The function cuts a value that does not fit and then returns size - 1: grow and ask again,
    // up to the bound that our own reader keeps too.
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        const DWORD n =
            ::GetPrivateProfileStringW(sec.c_str(), k.c_str(), def.c_str(), buffer.data(),
                                       static_cast<DWORD>(buffer.size()), file.c_str());
        if (n + 1 < buffer.size() || buffer.size() >= ini::kMaxFileBytes)
            return Utf8(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 4);
    }
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!ini::CanStore(section, key, value)) throw Exception(ini::UnableToWrite(path_));
    const std::wstring file = Wide(path_);
    // A file the system creates itself is in the ANSI code page, where a folder name outside it
    // turns into "?": a new file starts as UTF-16 (its byte-order mark), which the functions keep.
    bool created = false;
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const unsigned char bom[] = {0xFF, 0xFE};
        DWORD written = 0;
        created = ::WriteFile(h, bom, sizeof bom, &written, nullptr) && written == sizeof bom;
        ::CloseHandle(h);
        if (!created) ::DeleteFileW(file.c_str());
    }
    if (!::WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                      file.c_str())) {
        if (created) ::DeleteFileW(file.c_str());
        throw Exception(ini::UnableToWrite(path_));
    }
}

} // namespace ktr
