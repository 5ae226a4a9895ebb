/*
 * Converts a UTF-8 path to the ANSI code page by way of UTF-16, and keeps the result only when
 * converting it back gives the same UTF-16 text.
 */
#include "app/win32/AnsiPath.h"

#include <windows.h>

#include "app/win32/WideText.h"

namespace ktr::app::win32 {

std::optional<std::string> AnsiPath(const std::string &utf8) {
    const std::wstring wide = Wide(utf8);
    if (wide.empty())
        return utf8.empty() ? std::optional<std::string>(std::string()) : std::nullopt;
    const int size = static_cast<int>(wide.size());
    const int n = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // A size of zero or less means the conversion failed.
    if (n <= 0) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(), n, nullptr, nullptr);
    // Read back: whatever did not survive the round trip was replaced by a stand-in.
    const int m = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, nullptr, 0);
    std::wstring back(static_cast<std::size_t>(m > 0 ? m : 0), L'\0');
    if (m > 0) ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, back.data(), m);
    // Any character changed on the way out makes the two texts differ.
    if (back != wide) return std::nullopt;
    return ansi;
}

} // namespace ktr::app::win32
