#pragma once
// The presenters speak UTF-8 std::string; the Qt views convert at their edge, here.
#include <string>

#include <QString>

namespace ktr::app {

inline QString FromStd(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace ktr::app
