#pragma once
// The core opens files by narrow paths, which Windows reads in the ANSI code page. A UTF-8 path
// from the windows becomes such a path here, or nothing when the code page cannot hold one of
// its characters (a best-fit stand-in could name another file).
#include <optional>
#include <string>

namespace ktr::app::win32 {

std::optional<std::string> AnsiPath(const std::string &utf8);

} // namespace ktr::app::win32
