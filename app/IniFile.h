#pragma once
// Profile files (INI): "[section]" lines, "key=value" lines, ";" comment lines. On Windows the
// system's private-profile functions read and write them; elsewhere our own reader and writer
// (IniFilePosix.cpp) behave like those where it matters. Paths and texts are UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ktr {

class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string &FileName() const { return path_; }

    // The value of key in section, blanks around it removed; defaultValue when the file, the
    // section or the key is missing or the file cannot be read.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // Sets key in section, creating the file and the section when missing; everything else in
    // the file stays as it was. Raises ktr::Exception "Unable to write to <path>" on failure, and
    // then the old file is untouched.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    std::string path_;
};

namespace ini {

// More of a file than this is never read: a settings file is a few lines long.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// The text of the ktr::Exception raised when path cannot be written.
std::string UnableToWrite(std::string_view path);

// False when the names or the value cannot be stored so that they read back as given: an empty
// name, a line end or a zero byte anywhere, "]" in the section, "=" in the key, or blanks around
// a name.
bool CanStore(std::string_view section, std::string_view key, std::string_view value);

// Section and key names match without regard to ASCII case; only the first section of that name
// counts, and in it the first key of that name. Lines with a zero byte are neither.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// text with key set to value: an existing key's value is replaced in place, a missing key goes
// after the section's last key, a missing section to the end. Every other byte stays as it was.
// New lines end like the text's first line, or with newLineEnd when it has none.
std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, std::string_view newLineEnd);

} // namespace ini
} // namespace ktr
