// The main window as a Qt view: each mode's window, layout, the guided sequence with the real
// dialogs, drops, the download page, the exception box and the settings file (the rules over a
// fake view: tests/presenters).
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "app/Version.h"
#include "app/qt/ComPortForm.h"
#include "app/qt/Main.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/Settings.h"
#include "base/Exception.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"
#include "tests/comm/Pty.h"
#include "update/Routing.h"

using namespace ktr::app;
using ktr::app::test::ScriptedDialogs;
using ktr::app::test::WhenModal;
using ktr::update::Family;

namespace {

// One record per call of the update dialog factory. It holds the family and a copy of the state
// fields at the moment the form asked for the dialog, so a test can check them after the dialog
// has closed.
struct Opened {
    Family family;
    QString firmwarePath, modelName;
    int portNo, bitRate;
};

// The text an instruction box is expected to show for a letter: that letter's instruction text
// followed directly by the warning text, with nothing between them, converted from std::string.
QString Instructions(char letter) {
    return QString::fromStdString(ktr::update::InstructionText(letter) +
                                  ktr::update::WarningText());
}

} // namespace

// Each test slot builds its own form over one settings file in a temporary folder that lives as
// long as the test object. The ScriptedDialogs object is declared before the form in every test,
// so by C++ destruction order it outlives the form and still answers anything the form shows while
// it is torn down.
class MainFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Filled by RecordingDialogs and emptied by init before every test function, so a count such
    // as size 1 refers to the current test only.
    std::vector<Opened> opened;

    // The update dialog stand-in: records what it was given and closes at once.
    TMainForm::UpdateDialogFactory RecordingDialogs() {
        // The lambda captures this, so the factory must not outlive the test object. The state
        // fields are copied at call time because the state may change once the dialog has closed.
        return [this](Family family, MainState &state, QWidget *) {
            opened.push_back({family, QString::fromStdString(state.FirmwarePath),
                              QString::fromStdString(state.ModelName), state.PortNo,
                              state.BitRate.load()});
            auto dialog = std::make_unique<QDialog>();
            // The timer's context is the dialog itself. The accept therefore runs on the first
            // event-loop pass after the caller starts the dialog, and it is dropped if the dialog
            // is destroyed before then.
            QTimer::singleShot(0, dialog.get(), &QDialog::accept);
            return dialog;
        };
    }
    // Every form made here uses the same ktr_ldr.ini path, so a later form reads what an earlier
    // one left. The folder test and the end of the guided test rely on this.
    std::unique_ptr<TMainForm> Form(QStringList arguments) {
        return std::make_unique<TMainForm>(TMainForm::Options{
            std::move(arguments), dir.filePath(QStringLiteral("ktr_ldr.ini")), RecordingDialogs()});
    }
    // Each firmware file gets the same two fixed lines whatever its name, so the tests vary only
    // the name and the extension. WriteOnly truncates, so a file written again by a later test
    // starts afresh.
    QString Firmware(const QString &name) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("S00600004844521B\r\nS9030000FC\r\n");
        return file.fileName();
    }
    // The tests treat an active Timer1 as a guided step still to come.
    static bool StepPending(TMainForm &form) {
        return form.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive();
    }
    static QLineEdit *Edit1(TMainForm &form) {
        return form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    }
    // True only when both the toolbar button and the menu entry are enabled, so a test fails if
    // either one lags behind the other.
    static bool StartEnabled(TMainForm &form) {
        const bool tool = form.findChild<QAction *>(QStringLiteral("ToolButton3"))->isEnabled();
        const bool menu = form.findChild<QAction *>(QStringLiteral("Send1"))->isEnabled();
        return tool && menu;
    }
    // QVERIFY2 returns from this helper only, not from the calling test. A failure is still
    // recorded under the action's name, but the caller goes on.
    static void Trigger(TMainForm &form, const char *action) {
        auto *a = form.findChild<QAction *>(QString::fromLatin1(action));
        QVERIFY2(a && a->isEnabled(), action);
        a->trigger();
    }
    // Drops files on a widget of the shown window as the desktop does, through the window, which
    // picks the widget that takes the drop. True when the drag was accepted.
    static bool Drop(QWidget *on, const QStringList &files) {
        QList<QUrl> urls;
        for (const auto &f : files)
            urls << QUrl::fromLocalFile(f);
        QMimeData data;
        data.setUrls(urls);
        // The events go to the native window, not to the widget, so Qt's own dispatch picks the
        // widget under the point. For this reason the point is given in the top-level window's
        // coordinates.
        QWindow *window = on->window()->windowHandle();
        const QPoint at = on->mapTo(on->window(), on->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter is sent before the drop because Qt routes a drop to the widget found while
        // handling the drag enter.
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        // Only the enter's acceptance is reported. The caller reads the effect of the drop from
        // the file box.
        return enter.isAccepted();
    }

private slots:
    // Runs before each test function. The temporary folder was created once with the test object,
    // so it must still be valid here.
    void init() {
        opened.clear();
        QVERIFY(dir.isValid());
    }

    // The window of each mode (which arguments choose it: tests/presenters).
    void firstArgumentChoosesTheMode_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("manual");
        // No arguments gives the guided mode; "-MAN" gives the manual one.
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("-MAN") << QStringList{"-MAN"} << true;
    }
    void firstArgumentChoosesTheMode() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, manual);
        ScriptedDialogs dialogs;
        auto form = Form(arguments);
        QCOMPARE(form->State().GuidedMode, !manual);
        QCOMPARE(form->State().Step, manual ? 0 : 1);
        // The manual height adds up from the layout test below: 44 + 71 + 300 + 19 = 434. The
        // guided window is Panel2's 300 pixels alone.
        QCOMPARE(form->centralWidget()->size(), QSize(632, manual ? 434 : 300));
        QCOMPARE(form->findChild<QToolBar *>(QStringLiteral("ToolBar1"))->isHidden(), !manual);
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("Panel1"))->isHidden(), !manual);
        QStringList menus;
        // Only visible menus are collected, in menu bar order, so the guided window must hide
        // every menu but File.
        for (QAction *menu : form->menuBar()->actions())
            if (menu->isVisible()) menus << menu->text();
        QCOMPARE(menus, manual ? QStringList({"&File", "&Actions", "&Option", "&About"})
                               : QStringList({"&File"}));
        QCOMPARE(form->acceptDrops(), manual);
    }

    void windowShowsCaptionAndLayout() {
        ScriptedDialogs dialogs;
        auto form = Form({"-MAN"});
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("KTR_LDR Firmware Update Loader Ver.") + KTR_VERSION_TEXT);
        // This pins the macro to the literal version, which the guided welcome box text below also
        // spells out.
        QCOMPARE(QStringLiteral(KTR_VERSION_TEXT), QStringLiteral("1.5.2.0"));
        QCOMPARE(form->State().VersionText, std::string("1.5.2.0"));
        // The rate a manual form starts with; the guided run below ends with 57600 instead.
        QCOMPARE(form->State().BitRate.load(), 115200);
        QVERIFY(form->State().BaudSelectable);
        // Start stays disabled while the file box is still empty.
        QVERIFY(!StartEnabled(*form));
        const struct {
            const char *name;
            QRect geometry;
        } placed[] = {
            {"Panel1", {0, 44, 632, 71}},      {"Edit1", {88, 40, 489, 25}},
            {"Image1", {16, 0, 57, 41}},       {"Panel2", {0, 115, 632, 300}},
            {"StatusBar1", {0, 415, 632, 19}},
        };
        // The rectangles chain together: Panel1 ends at y 115 where Panel2 begins, and Panel2 ends
        // at 415 where the status bar begins.
        for (const auto &p : placed)
            QCOMPARE(form->findChild<QWidget *>(QString::fromLatin1(p.name))->geometry(),
                     p.geometry);
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("KTR LDR"));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("Label5"))->pos(), QPoint(72, 8));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("Label3"))->pos(), QPoint(16, 112));
        const auto *label4 = form->findChild<QLabel *>(QStringLiteral("Label4"));
        // geometry().right() is x + width - 1, hence the + 1. The label must end exactly 30 pixels
        // short of the 632-wide window, at 602.
        QCOMPARE(label4->geometry().right() + 1, 632 - 30);
        QCOMPARE(label4->y(), 264);
        // Every toolbar image fills the bar's icon size, so the captions under them line up, and
        // is drawn anew at double density rather than enlarged (which blurs it).
        const QSize size = form->findChild<QToolBar *>(QStringLiteral("ToolBar1"))->iconSize();
        for (const char *name : {"ToolButton1", "ToolButton3", "ToolButton6", "ToolButton9"}) {
            const QIcon icon = form->findChild<QAction *>(QString::fromLatin1(name))->icon();
            const QPixmap normal = icon.pixmap(size, 1.0);
            const QPixmap twice = icon.pixmap(size, 2.0);
            QCOMPARE(normal.size(), size);
            QCOMPARE(twice.size(), size * 2);
            QCOMPARE(twice.devicePixelRatio(), 2.0);
            // The 1x image is smoothly enlarged to the 2x size. An icon that only scaled its 1x
            // picture would match this and fail the check.
            const QImage enlarged =
                normal.toImage().scaled(size * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The 2x image is converted to the enlarged image's format, so only the pixels decide
            // the comparison.
            QVERIFY2(twice.toImage().convertToFormat(enlarged.format()) != enlarged, name);
        }
    }

    // The whole guided road: welcome, file, instructions, COM port, confirmation, update, end;
    // the settings file then holds the firmware's folder.
    void guidedSequenceRunsToTheEnd() {
        ktr::comm::test::Pty pty;
        ktr::comm::test::PortDirectory ports;
        // The pty's slave end is linked as port number 7, which the form is later expected to have
        // recorded.
        ports.Link(7, pty.SlavePath());
        const QString firmware = Firmware(QStringLiteral("KLR880V_V1_02.scn"));
        ScriptedDialogs dialogs;
        // The answers are queued in the order the sequence asks: welcome box, file dialog,
        // instruction box, confirmation. Each lambda checks the request it answers.
        dialogs.AnswerBox(BoxAnswer::Ok, [](const auto &box) {
            QCOMPARE(box.type, BoxType::Custom);
            QCOMPARE(box.buttons, BoxButtons::OkCancel);
            QCOMPARE(box.title, QStringLiteral("KTR_LDR"));
            QCOMPARE(box.text, QStringLiteral("KTR_LDR Firmware Update Loader Ver.1.5.2.0\n\n  "
                                              "Press \"OK\" and select the Scanner firmware file "
                                              "(*.scn) ."));
        });
        dialogs.AnswerOpenFile(firmware, [&](const OpenFileRequest &request) {
            QCOMPARE(request.title, std::string("Select the Scanner firmware file (*.scn)"));
            QCOMPARE(request.filters, std::vector<std::string>({"*.scn", "*.mot", "*.*"}));
            QCOMPARE(request.defaultSuffix, std::string("scn"));
        });
        dialogs.AnswerBox(BoxAnswer::Ok, [](const auto &box) {
            QCOMPARE(box.type, BoxType::Information);
            QCOMPARE(box.title, QStringLiteral("Information"));
            QCOMPARE(box.text, Instructions('A'));
            WhenModal<TComPortForm>([](TComPortForm &form) {
                form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
            });
        });
        dialogs.AnswerBox(BoxAnswer::Ok, [](const auto &box) {
            QCOMPARE(box.buttons, BoxButtons::OkCancel);
            QCOMPARE(box.text, QStringLiteral("Press \"OK\" to start updating."));
        });
        auto form = Form({});
        form->show();
        // The guided sequence runs from the event loop after show. The test waits up to ten
        // seconds for it to hide the window.
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 10000);
        QVERIFY2(dialogs.unexpected.isEmpty(), qPrintable(dialogs.unexpected.join('\n')));
        // No box arrived unscripted, and every queued answer was consumed.
        QCOMPARE(dialogs.Unused(), 0);
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0].family, Family::F880);
        QCOMPARE(opened[0].firmwarePath, firmware);
        QCOMPARE(opened[0].modelName, QStringLiteral("KLR880V"));
        QCOMPARE(opened[0].portNo, 7);
        QCOMPARE(opened[0].bitRate, 57600);
        QVERIFY(!StepPending(*form));
        // The settings file is read only after the form is destroyed, as the folder test below
        // also does.
        form.reset();
        QFile ini(dir.filePath(QStringLiteral("ktr_ldr.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY2(ini.readAll().contains(("INIFOLDER=" + dir.path() + "/").toUtf8()),
                 "the settings file holds the firmware's folder");
    }

    // A drop anywhere on the window, the file box included, is the window's drop (which files it
    // takes: tests/presenters).
    void dropAnywhereIsTheWindowsDrop_data() {
        QTest::addColumn<QString>("on");
        // Drops on the file box, the splash label and the link label must all behave alike.
        QTest::newRow("file box") << "Edit1";
        QTest::newRow("splash") << "Label2";
        QTest::newRow("link") << "Label5";
    }
    void dropAnywhereIsTheWindowsDrop() {
        QFETCH(QString, on);
        const QString mot = Firmware(QStringLiteral("b.Mot"));
        const QString scn = Firmware(QStringLiteral("c.scn"));
        const QString txt = Firmware(QStringLiteral("a.txt"));
        ScriptedDialogs dialogs;
        auto form = Form({"-MAN"});
        form->show();
        // Drop needs windowHandle(), which exists only once the window has been shown.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget *target = form->findChild<QWidget *>(on);
        // A lone .txt file is refused and leaves the file box empty.
        QVERIFY(!Drop(target, {txt}));
        QCOMPARE(Edit1(*form)->text(), QString());
        QVERIFY(Drop(target, {txt, mot, scn}));
        // With all three files dropped, the box shows b.Mot despite its mixed-case extension, not
        // c.scn.
        QCOMPARE(Edit1(*form)->text(), mot);
        QVERIFY(StartEnabled(*form));
    }

    // The pictures come from the program's resources, which a static library loses unless they
    // are registered.
    void picturesAreShown() {
        ScriptedDialogs dialogs;
        auto form = Form({"-MAN"});
        for (const char *name : {"Image1", "Image2"})
            QVERIFY2(!form->findChild<QLabel *>(QString::fromLatin1(name))->pixmap().isNull(),
                     name);
        QVERIFY(!form->windowIcon().isNull());
        // The about box is a child of the form and is found before it is ever shown.
        const auto *about = form->findChild<QDialog *>(QStringLiteral("AboutBox"));
        QVERIFY(!about->findChild<QLabel *>(QStringLiteral("ProgramIcon"))->pixmap().isNull());
    }

    void downloadPageOpensFromMenuPictureAndLink() {
        ScriptedDialogs dialogs;
        auto form = Form({"-MAN"});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        Trigger(*form, "GetFirmware1");
        // dialogs.urls records each page the form asks to open, in place of a browser.
        QCOMPARE(dialogs.urls.size(), size_t(1));
        QVERIFY(dialogs.urls[0].toString().endsWith("/rn_productsupport_downloads.cfm"));
        // A double-click as the desktop delivers it: press, release, double-click, release.
        const auto doubleClick = [&form](const char *name) {
            auto *w = form->findChild<QWidget *>(QString::fromLatin1(name));
            // The point is mapped into the form's coordinates, which are the coordinates of its
            // native window.
            QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                               w->mapTo(form.get(), w->rect().center()));
        };
        doubleClick("Image1");
        QCOMPARE(dialogs.urls.size(), size_t(2));
        doubleClick("Label5"); // one page, not one per click
        // A double-click is two clicks, yet the count rises only from 2 to 3.
        QCOMPARE(dialogs.urls.size(), size_t(3));
        auto *link = form->findChild<QLabel *>(QStringLiteral("Label5"));
        QTest::mouseClick(link, Qt::LeftButton);
        // A single click on the link opens the page as well, which makes 4.
        QCOMPARE(dialogs.urls.size(), size_t(4));
        // The keyboard starts in the file box, reaches the link and opens it with Enter or Space.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), Edit1(*form));
        // Backtab moves focus backwards from the file box onto the link.
        QTest::keyClick(Edit1(*form), Qt::Key_Backtab);
        QVERIFY(link->hasFocus());
        QTest::keyClick(link, Qt::Key_Return);
        QTest::keyClick(link, Qt::Key_Space);
        // Return and Space each open the page once: 4 + 2 = 6.
        QCOMPARE(dialogs.urls.size(), size_t(6));
        // Every route opens the same address as the menu entry.
        for (const QUrl &url : dialogs.urls)
            QCOMPARE(url, dialogs.urls[0]);
    }

    // The main window is centred on the screen in both modes, its dialogs on it, with no window
    // manager to place them; with frames, and without (gui_main_form_2x_test).
    void windowsArePlacedAsSpecified_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("guided") << QStringList{};
        QTest::newRow("manual") << QStringList{"-MAN"};
    }
    void windowsArePlacedAsSpecified() {
        QFETCH(QStringList, arguments);
        ScriptedDialogs dialogs;
        auto form = Form(arguments);
        // Set before show, so showing the window starts no guided step and only its placement is
        // tested.
        form->State().Step = 0; // no guided step: only the window
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const auto centredOn = [](const QWidget &w, QRect on) {
            // A total offset of up to 2 pixels is allowed for rounding, for example 1 pixel in x
            // and 1 in y.
            return (w.frameGeometry().center() - on.center()).manhattanLength() <= 2;
        };
        QVERIFY(centredOn(*form, form->screen()->availableGeometry()));
        // Guards against a window left at the origin by default.
        QVERIFY(form->pos() != QPoint(0, 0));
        auto *about = form->findChild<QDialog *>(QStringLiteral("AboutBox"));
        TComPortForm ports(form->State(), form.get());
        // The cast lets both dialogs share one initializer list of QDialog pointers. Each one must
        // be centred on the main window's frame, not on the screen.
        for (QDialog *dialog : {about, static_cast<QDialog *>(&ports)}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QVERIFY2(centredOn(*dialog, form->frameGeometry()), qPrintable(dialog->objectName()));
            dialog->hide();
        }
    }

    // The instruction boxes show each line as written, in a box as wide as the longest line,
    // centred on the main window; only a line wider than the screen is wrapped. Run at normal and
    // at double scale (gui_main_form_2x_test).
    void boxShowsTheLinesAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        // The five real instruction texts are expected to fit. A 400-character line followed by a
        // short line is expected not to fit.
        for (char letter : {'A', 'B', 'C', 'D', 'E'})
            QTest::newRow(QByteArray(1, letter)) << Instructions(letter) << true;
        QTest::newRow("wider than the screen") << QString(400, u'W') + "\nshort" << false;
    }
    void boxShowsTheLinesAsWritten() {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        auto form = Form({});
        form->State().Step = 0;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // qEnvironmentVariableIntValue gives 0 when the variable is unset, and ?: turns that into
        // 1. This confirms that the double-scale run really is scaled.
        QCOMPARE(form->devicePixelRatio(), qEnvironmentVariableIntValue("KTR_TEST_SCALE") ?: 1);
        // The box is built directly and shown without blocking, so nothing waits for an answer.
        const auto box = MakeMessageBox(form.get(), {BoxType::Information, BoxButtons::Ok,
                                                     QStringLiteral("Information"), text});
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QLabel *label = nullptr;
        for (auto *l : box->findChildren<QLabel *>())
            if (l->text() == text) label = l;
        QVERIFY(label);
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY2(screen.contains(box->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(box->x())
                                                                       .arg(box->y())
                                                                       .arg(box->width())
                                                                       .arg(box->height())));
        // Centring on the main window is required only for text that fits. A box that does not fit
        // must only stay inside the screen.
        QVERIFY(
            (box->frameGeometry().center() - form->frameGeometry().center()).manhattanLength() <=
                2 ||
            !fits);
        QCOMPARE(label->wordWrap(), !fits);
        if (!fits) return;
        const QStringList lines = text.split(u'\n');
        int longest = 0;
        for (const QString &line : lines)
            longest = std::max(longest, label->fontMetrics().horizontalAdvance(line));
        QVERIFY2(label->contentsRect().width() >= longest,
                 qPrintable(QStringLiteral("%1 < %2").arg(label->width()).arg(longest)));
        // One line spacing per written line, for example 7 lines at 16 pixels give a hint of 112.
        // This proves no line was broken.
        QCOMPARE(label->sizeHint().height(), label->fontMetrics().lineSpacing() * lines.size());
        QVERIFY(label->height() >= label->sizeHint().height());
    }

    // Alt+A opens "&Actions" every time, although "&About" marks the same letter.
    void altAOpensActionsEveryTime() {
        ScriptedDialogs dialogs;
        auto form = Form({"-MAN"});
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto *actions = form->findChild<QMenu *>(QStringLiteral("Actions1"));
        auto *about = form->findChild<QMenu *>(QStringLiteral("HelpH1"));
        // Three presses check that the right menu opens every time, not only on the first press.
        for (int time = 0; time < 3; ++time) {
            QTest::keyClick(form.get(), Qt::Key_A, Qt::AltModifier);
            QTRY_VERIFY(actions->isVisible());
            QVERIFY(!about->isVisible());
            actions->close();
            QTRY_VERIFY(!actions->isVisible());
            // Waiting for the form to be active again makes sure the next Alt+A goes to the form.
            QTRY_VERIFY(form->isActiveWindow());
        }
    }

    // An exception escaping a handler is shown with "." added, and the program goes on.
    void exceptionInAHandlerIsShownAndTheProgramGoesOn() {
        const QString firmware = Firmware(QStringLiteral("KLR880V_1.scn"));
        ScriptedDialogs dialogs;
        // One Ok answer is queued for the exception box.
        dialogs.AnswerBox(BoxAnswer::Ok);
        TMainForm form({{"-MAN"}, dir.filePath("ktr_ldr.ini"), [](Family, MainState &, QWidget *) {
                            throw ktr::Exception("The port is busy");
                            // Never reached, but it gives the lambda a std::unique_ptr<QDialog>
                            // return type. Without it the lambda would return void and not fit the
                            // factory type.
                            return std::unique_ptr<QDialog>();
                        }});
        // Setting the path is what must enable Send1, since Trigger checks that the action is
        // enabled.
        Edit1(form)->setText(firmware);
        Trigger(form, "Send1");
        QCOMPARE(dialogs.boxes.size(), size_t(1));
        QCOMPARE(dialogs.boxes[0].type, BoxType::Exception);
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("KTR_LDR"));
        // "The port is busy" becomes "The port is busy." with only the full stop added.
        QCOMPARE(dialogs.boxes[0].text, QStringLiteral("The port is busy."));
        // After the failure, start is enabled again and the window stays usable.
        QVERIFY(StartEnabled(form));
    }

    // The folder of the last file chosen in the dialog is the next run's starting folder; a run
    // in which the dialog was cancelled keeps it, whatever came into the file box.
    void settingsRememberTheDialogsFolder() {
        const QString firmware = Firmware(QStringLiteral("KLR880V_1.scn"));
        const QString ini = dir.filePath(QStringLiteral("ktr_ldr.ini"));
        {
            ScriptedDialogs dialogs;
            dialogs.AnswerOpenFile(firmware);
            auto form = Form({"-MAN"});
            // Open1 is the menu route to the file dialog, and the chosen file goes straight into
            // the box.
            Trigger(*form, "Open1");
            QCOMPARE(Edit1(*form)->text(), firmware);
        }
        // The form is destroyed at the end of the block; the folder is stored with a trailing
        // slash.
        QCOMPARE(ReadIniFolder(ini), dir.path() + "/");
        {
            ScriptedDialogs dialogs;
            dialogs.AnswerOpenFile(std::nullopt);
            auto form = Form({"-MAN"});
            // The toolbar route asks for the same dialog, which must start in the folder saved by
            // the first run.
            Trigger(*form, "ToolButton1");
            QCOMPARE(dialogs.fileRequests.at(0).initialFolder, (dir.path() + "/").toStdString());
            QVERIFY(dialogs.unexpected.isEmpty()); // manual mode: a cancel changes nothing
            // Text typed into the box after a cancelled dialog must not replace the saved folder.
            Edit1(*form)->setText(firmware);
        }
        QCOMPARE(ReadIniFolder(ini), dir.path() + "/");
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn, with init before each
// one. The .moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
