#pragma once
// The presenters speak UTF-8 std::string; the Qt views convert at their edge, here.
#include <string>

#include <QFile>
#include <QString>

namespace ktr::app {

inline QString FromStd(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A path as the system's file functions take it (the core opens files by these bytes).
inline std::string SystemPath(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace ktr::app
