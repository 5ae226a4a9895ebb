#pragma once
// Paths as text. Inside the programs a path is a std::string: UTF-8 on Windows, the bytes the
// system gave on POSIX (a name from an old archive need not be UTF-8 there, and must still
// open). These are the only conversions between that text and std::filesystem::path: a path
// built from a plain std::string on Windows would be decoded in the C runtime's locale, which
// turns `ダウンロード` or `Bob’s` into another name.
#include <filesystem>
#include <string>
#include <string_view>

namespace ktr {

// The path that text names.
inline std::filesystem::path ToPath(std::string_view text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t *>(text.data()), text.size()));
}

// The path as the programs' text, the inverse of ToPath.
inline std::string PathString(const std::filesystem::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Text made valid UTF-8 for showing: every byte that is not part of a well-formed sequence
// becomes one U+FFFD, as Qt decodes a file name.
std::string ValidUtf8(std::string_view text);

// A path as a message shows it.
inline std::string ShownPath(const std::filesystem::path &path) {
    return ValidUtf8(PathString(path));
}

// The file a shown path names. A name that is not UTF-8 reaches the Qt program with U+FFFD in
// place of its odd bytes: where the path as shown does not exist, each such part is matched
// against the names in its folder as they are shown, and a single match is taken. Where none
// or several match, the path as shown is returned (and is then not found, never another file).
std::filesystem::path PathFromShown(std::string_view shown);

} // namespace ktr
