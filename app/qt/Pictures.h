#pragma once
// The program's pictures, from the resource file app/resources/ktr_ldr.qrc, looked up here only.
#include <QIcon>
#include <QPixmap>

namespace ktr::app {

// The small picture: the download link's picture and the About box's program icon.
QPixmap ProgramPicture();
// The splash picture of the main window.
QPixmap SplashPicture();
// The window and desktop icon.
QIcon ProgramIcon();

} // namespace ktr::app
