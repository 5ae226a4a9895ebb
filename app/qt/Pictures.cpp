#include "app/qt/Pictures.h"

#include <QString>

// The resources are compiled into the static ktr_app library, whose unreferenced object files the
// linker drops: registering them here, where every picture is looked up, keeps them in every
// program and test that shows one. Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterPictures() {
    Q_INIT_RESOURCE(ktr_ldr);
}

namespace ktr::app {
namespace {

QString Resource(const char *name) {
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
    return QStringLiteral(":/ktr_ldr/") + QLatin1String(name);
}

} // namespace

QPixmap ProgramPicture() {
    return QPixmap(Resource("program.png"));
}

QPixmap SplashPicture() {
    return QPixmap(Resource("splash.png"));
}

QIcon ProgramIcon() {
    return QIcon(Resource("ktr_ldr.png"));
}

} // namespace ktr::app
