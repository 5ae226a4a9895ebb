#include "app/FileDrop.h"

namespace ktr::app {

std::optional<QString> FirmwareFileOf(const QList<QUrl> &dropped) {
    for (const QUrl &url : dropped) {
        const QString name = url.toLocalFile();
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : name.mid(dot).toUpper();
        if (extension == QStringLiteral(".SCN") || extension == QStringLiteral(".MOT")) return name;
    }
    return std::nullopt;
}

} // namespace ktr::app
