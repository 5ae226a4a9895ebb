/*
 * String helpers for file names and name lists. Each extension helper first finds where the bare
 * file name starts, so a dot inside a directory part is never taken as an extension. SplitNameList
 * and JoinNames convert between a separated list and a vector.
 */
#include "components/dbf/Names.h"

#include "base/Text.h"

namespace ktr::dbf {
namespace {

// The index just past the last "\", "/" or ":", whichever the build, or 0 when none occurs; for
// example "C:a.dbf" gives 2.
std::size_t FileNameStart(const std::string &name) {
    auto cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? 0 : cut + 1;
}

} // namespace

bool HasDirectory(const std::string &name) {
    return FileNameStart(name) != 0;
}

std::string ExtensionOf(const std::string &name) {
    auto dot = name.rfind('.');
    // A dot before the file-name start belongs to a directory, so "dir.x/file" has no extension.
    return dot == std::string::npos || dot < FileNameStart(name) ? std::string() : name.substr(dot);
}

std::string WithDefaultExtension(const std::string &name, const std::string &ext) {
    return ExtensionOf(name).empty() ? name + ext : name;
}

std::string WithExtension(const std::string &name, const std::string &ext) {
    return name.substr(0, name.size() - ExtensionOf(name).size()) + ext;
}

std::string OtherCaseExtension(const std::string &name) {
    std::string ext = ExtensionOf(name);
    std::string upper = UpperAscii(ext);
    // "A.Dbf" is neither all upper nor all lower case, so its upper form ".DBF" differs and is
    // chosen; ".123" maps to itself and gives empty.
    std::string other = upper == ext ? LowerAscii(ext) : upper;
    return other == ext ? std::string() : WithExtension(name, other);
}

std::vector<std::string> SplitNameList(const std::string &list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Using <= visits the piece after a trailing separator; an empty list runs once and yields
    // nothing because the empty item is dropped.
    while (start <= list.size()) {
        auto end = list.find_first_of(";,", start);
        if (end == std::string::npos) end = list.size();
        std::string item = Trim(list.substr(start, end - start));
        if (!item.empty()) names.push_back(std::move(item));
        start = end + 1;
    }
    return names;
}

std::string JoinNames(const std::vector<std::string> &names, char separator) {
    std::string joined;
    for (const auto &n : names) {
        if (!joined.empty()) joined += separator;
        joined += n;
    }
    return joined;
}

} // namespace ktr::dbf
