// ktr_screenshots OUTDIR FIRMWARE PORTNO: pictures of the desktop program's windows as a user
// sees them: the guided welcome box and the window behind it, the manual window, the COM port
// dialog and an update dialog in progress (against whatever answers on COM PORTNO, normally
// bootsim).
#include <functional>
#include <iostream>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/Comport.h"
#include "app/Dialogs.h"
#include "app/Main.h"
#include "app/UpdateDialogs.h"

namespace {

using namespace ktr::app;

QString outDir;

void Save(QWidget &window, const char *name) {
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name) + ".png");
    if (!window.grab().save(path)) std::cerr << "cannot write " << path.toStdString() << "\n";
    std::cout << path.toStdString() << "\n";
}

// Once the active modal window passes `ready`, saves it and runs `then` on it.
void WhenReady(const std::function<bool(QWidget &)> &ready, const char *name,
               std::function<void(QWidget &)> then) {
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !ready(*window)) return;
        timer->stop();
        timer->deleteLater();
        Save(*window, name);
        then(*window);
    });
    timer->start(50);
}

void Click(QWidget &window, const QString &buttonText) {
    for (auto *button : window.findChildren<QPushButton *>())
        if (button->text().remove(u'&') == buttonText) return button->click();
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ktr_ldr"));
    if (argc != 4) {
        std::cerr << "usage: ktr_screenshots OUTDIR FIRMWARE PORTNO\n";
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    const QString firmware = QString::fromLocal8Bit(argv[2]);
    const int portNo = std::atoi(argv[3]);
    const QString ini = QDir(outDir).filePath(QStringLiteral("screenshots.ini"));

    { // The guided welcome box, then Cancel.
        TMainForm guided({{}, ini, {}});
        WhenReady([](QWidget &) { return true; }, "welcome",
                  [&guided](QWidget &box) {
                      Save(guided, "guided-window");
                      Click(box, QStringLiteral("Cancel"));
                  });
        guided.show();
        QTimer::singleShot(10000, &application, &QApplication::quit);
        QObject::connect(&application, &QApplication::lastWindowClosed, &application,
                         &QApplication::quit);
        QApplication::exec();
    }
    { // The manual window with a file chosen.
        TMainForm manual({{QStringLiteral("-MAN")}, ini, {}});
        manual.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(firmware);
        manual.show();
        QApplication::processEvents();
        Save(manual, "manual-window");

        TComPortForm ports(manual.State(), &manual);
        WhenReady([](QWidget &) { return true; }, "com-port",
                  [](QWidget &w) { Click(w, QStringLiteral("Cancel")); });
        ports.exec();

        // An update in progress: grabbed once the bar has passed 40 %, then cancelled.
        manual.State().FirmwarePath = firmware;
        manual.State().ModelName = QFileInfo(firmware).fileName().section(u'_', 0, 0);
        manual.State().PortNo = portNo;
        auto dialog = MakeUpdateDialog(ktr::update::Family::F880, manual.State(), &manual);
        WhenReady(
            [](QWidget &w) {
                auto *bar = w.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
                return bar && bar->maximum() > 0 && bar->value() * 100 >= bar->maximum() * 40;
            },
            "update-dialog", [](QWidget &w) { Click(w, QStringLiteral("Cancel")); });
        dialog->exec();
    }
    QFile::remove(ini);
    return 0;
}
