#pragma once
// File-name lists and extensions. A Windows name cuts at "\" and ":", a POSIX one also at "/".
#include <string>
#include <vector>

namespace ktr::dbf {

#ifdef _WIN32
inline constexpr char kDirSeparator = '\\';
#else
inline constexpr char kDirSeparator = '/';
#endif

bool HasDirectory(const std::string &name);
// The extension with its dot, or empty when the file name has no dot.
std::string ExtensionOf(const std::string &name);
std::string WithDefaultExtension(const std::string &name, const std::string &ext);
std::string WithExtension(const std::string &name, const std::string &ext);
// The same name with the extension in the other letter case ("A.DBF" <-> "A.dbf"), or empty
// when the extension has no letters: lets a POSIX build find files written in lower case.
std::string OtherCaseExtension(const std::string &name);
// Splits at ";" and ",", trimming blanks and dropping empty entries.
std::vector<std::string> SplitNameList(const std::string &list);
std::string JoinNames(const std::vector<std::string> &names, char separator);

} // namespace ktr::dbf
