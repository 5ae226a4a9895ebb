// Profile files on Windows: the system's private-profile functions, with UTF-8 on our side.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/IniFile.h"
#include "base/Exception.h"
#include "base/OutputFile.h"
#include "base/ReadFile.h"
#include "base/win32/WideText.h"

namespace ktr {
namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// A profile file's bytes as UTF-16 with its mark; one in the ANSI code page is read as the
// system's functions read it.
std::string AsUtf16File(const std::string &bytes) {
    if (bytes.starts_with(kUtf16Mark)) return bytes;
    std::wstring text;
    if (!bytes.empty()) {
        const int size = static_cast<int>(bytes.size());
        text.resize(static_cast<std::size_t>(
            ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0)));
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(),
                              static_cast<int>(text.size()));
    }
    std::string out(kUtf16Mark);
    for (const wchar_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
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
    const auto fail = [this] { throw Exception(ini::UnableToWrite(path_)); };
    if (!ini::CanStore(section, key, value)) fail();
    // The same rule as for every file the programs write: a folder, a device or a link to nothing
    // is not written, and the system's functions edit a copy beside the file that then replaces
    // it in one step, so a failed write keeps the old file.
    OutputRules rules;
    rules.replace = true;
    const auto target = CheckOutput(std::filesystem::path(Wide(path_)), rules);
    if (!target.ok()) fail();
    const auto old = ReadRegularFile(target.file, ini::kMaxFileBytes);
    if (old.status != ReadStatus::Ok && old.status != ReadStatus::Missing) fail();

    OutputFile copy(target.file);
    // The functions keep a file in the ANSI code page, where a folder name outside it turns into
    // "?": the copy is UTF-16 (with its byte-order mark), which they keep.
    copy.Stream() << AsUtf16File(old.status == ReadStatus::Ok ? old.bytes : std::string());
    if (!copy.Stream().flush()) fail();
    // Never a bare name: the functions would look for that in the Windows folder.
    const std::wstring temp = std::filesystem::absolute(copy.TempPath()).wstring();
    if (!::WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                      temp.c_str()))
        fail();
    if (!copy.Commit()) fail();
}

} // namespace ktr
