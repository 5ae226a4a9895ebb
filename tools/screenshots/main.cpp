// ktr_screenshots OUTDIR FIRMWARE PORTNO [SUFFIX]: pictures of the desktop program's windows as
// a user sees them: the guided welcome box and the window behind it, an instruction box, the
// manual window, the About box, the COM port dialog and an update dialog in progress (against
// whatever answers on COM PORTNO, normally bootsim). With a SUFFIX ("@2x", run on a screen of
// double density) only the manual window and the instruction box, their names ending in it.
#include <functional>
#include <iostream>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/qt/ComPortForm.h"
#include "app/qt/Dialogs.h"
#include "app/qt/Main.h"
#include "app/qt/Pictures.h"
#include "app/qt/UpdateDialogs.h"
#include "update/Routing.h"

namespace {

using namespace ktr::app;

QString outDir;
QString suffix;

void Save(QWidget &window, const char *name) {
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name) + suffix + ".png");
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

// The instructions for a family 880 model, as guided mode shows them over its window.
void InstructionBox(const QString &ini) {
    TMainForm guided({{}, ini, {}});
    guided.State().Step = 0; // no welcome box
    guided.show();
    WhenReady([](QWidget &) { return true; }, "instructions",
              [](QWidget &box) { Click(box, QStringLiteral("OK")); });
    ShowBox(&guided, BoxType::Information, BoxButtons::Ok,
            QString::fromStdString(ktr::update::InstructionText('A') + ktr::update::WarningText()));
}

// The manual window with a file chosen.
void ManualWindow(TMainForm &manual, const QString &firmware) {
    manual.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(firmware);
    manual.show();
    QApplication::processEvents();
    Save(manual, "manual-window");
}

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ktr_ldr"));
    QApplication::setWindowIcon(ProgramIcon());
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: ktr_screenshots OUTDIR FIRMWARE PORTNO [SUFFIX]\n";
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    const QString firmware = QString::fromLocal8Bit(argv[2]);
    const int portNo = std::atoi(argv[3]);
    if (argc == 5) suffix = QString::fromLocal8Bit(argv[4]);
    const QString ini = QDir(outDir).filePath(QStringLiteral("screenshots.ini"));

    if (!suffix.isEmpty()) {
        InstructionBox(ini);
        {
            TMainForm manual({{QStringLiteral("-MAN")}, ini, {}});
            ManualWindow(manual, firmware);
        }
        QFile::remove(ini); // written when the window closed
        return 0;
    }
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
    InstructionBox(ini);
    {
        TMainForm manual({{QStringLiteral("-MAN")}, ini, {}});
        ManualWindow(manual, firmware);

        WhenReady([](QWidget &) { return true; }, "about",
                  [](QWidget &w) { Click(w, QStringLiteral("OK")); });
        manual.findChild<QAction *>(QStringLiteral("About"))->trigger();

        TComPortForm ports(manual.State(), &manual);
        WhenReady([](QWidget &) { return true; }, "com-port",
                  [](QWidget &w) { Click(w, QStringLiteral("Cancel")); });
        ports.exec();

        // An update in progress: grabbed once the bar has passed 40 % while the blinking label
        // shows, then cancelled.
        manual.State().FirmwarePath = firmware.toStdString();
        manual.State().ModelName = ktr::update::ModelNameFromPath(manual.State().FirmwarePath);
        manual.State().PortNo = portNo;
        auto dialog = MakeUpdateDialog(ktr::update::Family::F880, manual.State(), &manual);
        WhenReady(
            [](QWidget &w) {
                auto *bar = w.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
                auto *label = w.findChild<QLabel *>(QStringLiteral("Label1"));
                return bar && bar->maximum() > 0 && bar->value() * 100 >= bar->maximum() * 40 &&
                       label && label->isVisible();
            },
            "update-dialog", [](QWidget &w) { Click(w, QStringLiteral("Cancel")); });
        dialog->exec();
    }
    QFile::remove(ini);
    return 0;
}
