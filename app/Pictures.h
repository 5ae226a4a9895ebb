#pragma once
// The program's pictures, from the resource file app/resources/ktr_ldr.qrc, looked up here only.
#include <QIcon>
#include <QPixmap>

namespace ktr::app {

// The small picture: the download link's picture and the About box's program icon.
inline QPixmap ProgramPicture() {
    return QPixmap(QStringLiteral(":/ktr_ldr/program.png"));
}
// The splash picture of the main window.
inline QPixmap SplashPicture() {
    return QPixmap(QStringLiteral(":/ktr_ldr/splash.png"));
}
// The window and desktop icon.
inline QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/ktr_ldr/ktr_ldr.png"));
}

} // namespace ktr::app
