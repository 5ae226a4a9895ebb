// Profile files on POSIX systems: our own reader and writer. A write goes to a fresh file beside
// the old one, which then replaces it in one rename, so a failed write never costs the old file
// (base/OutputFile.h).
#include <string>

#include "app/IniFile.h"
#include "base/Exception.h"
#include "base/OutputFile.h"
#include "base/ReadFile.h"

namespace ktr {

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    auto read = ReadRegularFile(path_, ini::kMaxFileBytes);
    if (read.status == ReadStatus::TooLarge) {
        // Read what fits, but not a line cut in two.
        const auto lastEnd = read.bytes.find_last_of("\r\n");
        read.bytes.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    } else if (read.status != ReadStatus::Ok) {
        return std::string(defaultValue);
    }
    return ini::FindValue(read.bytes, section, key).value_or(std::string(defaultValue));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const auto fail = [this] { throw Exception(ini::UnableToWrite(path_)); };
    if (!ini::CanStore(section, key, value)) fail();

    // A link is followed and the file it names replaced, so a linked settings file stays
    // linked; a link to nothing, a folder, a device are refused.
    OutputRules rules;
    rules.replace = true;
    const auto target = CheckOutput(path_, rules);
    if (!target.ok()) fail();
    // Only a file of sane size is rewritten: more would be cut.
    const auto old = ReadRegularFile(target.file, ini::kMaxFileBytes);
    if (old.status != ReadStatus::Ok && old.status != ReadStatus::Missing) fail();

    OutputFile out(target.file);
    out.Stream() << ini::WithValue(old.bytes, section, key, value, "\n");
    if (!out.Commit()) fail();
}

} // namespace ktr
