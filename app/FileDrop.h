#pragma once
// The one rule for files dropped anywhere on the main window, the file box included.
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

namespace ktr::app {

// The file that goes into the file box: the first local file whose extension (from the last ".")
// is ".scn" or ".mot" in any letter case. Nothing when no dropped file qualifies.
std::optional<QString> FirmwareFileOf(const QList<QUrl> &dropped);

} // namespace ktr::app
