// ktr_ldr: the desktop program. Guided mode by default, manual mode with "-MAN".
#include <QApplication>

#include "app/qt/Dialogs.h"
#include "app/qt/ExceptionBox.h"
#include "app/qt/Main.h"
#include "app/qt/Pictures.h"
#include "app/qt/QuitOnSignal.h"

int main(int argc, char **argv) {
    using namespace ktr::app;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ktr_ldr")); // the per-user folders' name
    // The desktop entry that the launcher's progress names, and that Wayland matches windows to.
    QGuiApplication::setDesktopFileName(QStringLiteral("ktr_ldr"));
    QuitOnTerminationSignals(&application);
    QApplication::setWindowIcon(ProgramIcon()); // also on boxes shown without a parent
    // Whatever happens, the program ends normally: an exception that escapes start-up or the
    // message loop is shown in the exception box.
    Guarded(nullptr, [&] {
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        TMainForm mainForm({arguments, {}, {}});
        mainForm.show();
        QApplication::exec();
    });
    return 0;
}
