// The COM port dialog over real pseudo-terminals mapped as COM ports ($KTR_LDR_PORTS): the port
// list, the rate box of both modes, what OK and Cancel store, the empty list, layout and texts.
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/MainState.h"
#include "app/qt/ComPortForm.h"
#include "support/ScriptedDialogs.h"
#include "tests/comm/Pty.h"

using ktr::app::MainState;
using ktr::app::TComPortForm;
using ktr::app::test::ScriptedDialogs;
using ktr::comm::test::OtherHolder;
using ktr::comm::test::PortDirectory;
using ktr::comm::test::Pty;

namespace {

// Looks a widget up by object name and stops the whole run with qFatal when it is missing, so
// callers can use the pointer without a null check.
template <class T> T *Child(QWidget &form, const char *name) {
    auto *child = form.findChild<T *>(QString::fromLatin1(name));
    if (!child) qFatal("no widget %s", name);
    return child;
}

// Runs the dialog modally; `act` runs once it is up and must close it. A dialog that is still
// open afterwards is closed with -1, so a broken button fails the test instead of hanging it.
int Exec(TComPortForm &form, const std::function<void()> &act) {
    // The zero-delay timer queues `act` so that it runs only once exec() has started its event
    // loop and the dialog is up. The reference captures stay valid because exec() does not return
    // until the dialog closes.
    QTimer::singleShot(0, &form, [&] {
        act();
        // -1 matches neither QDialog::Accepted (1) nor QDialog::Rejected (0), so any check on the
        // result fails rather than the test hanging on an open dialog.
        if (form.isVisible()) form.done(-1);
    });
    return form.exec();
}

// Opens the port box's popup on the shown form: every column is visible and shown whole, none
// cut off by the narrow box.
void VerifyPopupShowsEveryColumn(TComPortForm &form, QComboBox *combo) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    combo->showPopup();
    // The port box's popup is expected to be a tree view, which is what lets it show several
    // columns side by side.
    auto *view = qobject_cast<QTreeView *>(combo->view());
    QVERIFY(view);
    // QTRY_VERIFY keeps polling, because the popup may become visible only after further events
    // are processed.
    QTRY_VERIFY(view->isVisible());
    // sizeHintForColumn is protected in QTreeView but public in QAbstractItemView, so it is called
    // through the base pointer.
    const QAbstractItemView *items = view;
    int needed = 0;
    for (int column = 0; column < combo->model()->columnCount(); ++column) {
        QVERIFY(!view->isColumnHidden(column));
        // Each column must be at least as wide as its content hint. The viewport check below then
        // ensures the hints added together fit, so no column is squeezed or scrolled out of sight.
        QVERIFY(view->columnWidth(column) >= items->sizeHintForColumn(column));
        needed += items->sizeHintForColumn(column);
    }
    QVERIFY(view->viewport()->width() >= needed);
    combo->hidePopup();
}

} // namespace

// QtTest runs each private slot as a test function in the order declared. A slot ending in `_data`
// supplies the rows for the slot of the same name.
class ComPortFormTest : public QObject {
    Q_OBJECT

private slots:
    void listsFreePortsWithTheirDevices();
    void listFollowsPortsThatComeAndGo();
    void pollTimerAndFolderWatchFindANewPort();
    void describesAdapters();
    void rateBox_data();
    void rateBox();
    void okAndCancel_data();
    void okAndCancel();
    void emptyListShowsTheConversionErrorAndStillClosesWithOk();
    void layout_data();
    void layout();
    void window();
};

void ComPortFormTest::listsFreePortsWithTheirDevices() {
    // COM255 and COM256 are linked but lie beyond the COM0 to COM254 probe, so neither is ever
    // listed.
    Pty com1, com2, com3, com255, com256;
    PortDirectory ports;
    ports.Link(1, com1.SlavePath());
    ports.Link(2, com2.SlavePath());
    ports.Link(3, com3.SlavePath());
    ports.Link(255, com255.SlavePath());
    ports.Link(256, com256.SlavePath());
    // A second holder keeps COM2's device open, so the form's probe finds it busy and leaves it
    // out. The list ends up as COM1 and COM3.
    OtherHolder other(com2.SlavePath());
    QVERIFY(other.Holding());

    int made = 0;
    MainState state; // guided mode
    // The factory counts every port object the form makes, one per probed number.
    TComPortForm form(state, nullptr, [&made] {
        ++made;
        return ktr::comm::MakeSystemSerialPort();
    });
    QCOMPARE(made, 255); // COM0 to COM254, once each

    auto *combo = Child<QComboBox>(form, "ComboBox1");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("COM1"));
    QCOMPARE(combo->itemText(1), QStringLiteral("COM3"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("COM1"));
    // Column 1 of the port model holds the device path behind each COM name.
    QCOMPARE(combo->model()->index(0, 1).data().toString(),
             QString::fromStdString(com1.SlavePath()));
    QCOMPARE(combo->model()->index(1, 1).data().toString(),
             QString::fromStdString(com3.SlavePath()));

    // The probe let go of every port: the update dialog can open the chosen one.
    auto port = ktr::comm::MakeSystemSerialPort();
    // Opening COM1 again only succeeds if the probe closed every port it opened.
    QVERIFY(port->Open(com1.SlavePath()));
    port->Close();

    // The popup shows the device beside each name.
    VerifyPopupShowsEveryColumn(form, combo);
    // A failed QVERIFY inside the helper only returns from the helper, so the test has to check
    // for that failure here and stop.
    if (QTest::currentTestFailed()) return;
    // Showing the form and opening its popup made no new port objects, so the list is built only
    // at construction.
    QCOMPARE(made, 255); // listed once, when the dialog was made
}

// Ports plugged in and pulled out while the dialog is open, one poll after each change: the list
// and the selection follow, and only a port whose device came is opened, once (the rules in full:
// tests/presenters).
void ComPortFormTest::listFollowsPortsThatComeAndGo() {
    Pty com3, com7, com9;
    PortDirectory ports;
    // Unplugging removes the port's `comN` link from the mapped folder, so the device is gone as
    // far as the form can see.
    const auto unplug = [&](int n) {
        std::filesystem::remove(ports.Path() / ("com" + std::to_string(n)));
    };
    int made = 0;
    ScriptedDialogs dialogs;
    MainState state; // guided mode
    TComPortForm form(state, nullptr, [&made] {
        ++made;
        return ktr::comm::MakeSystemSerialPort();
    });
    auto *combo = Child<QComboBox>(form, "ComboBox1");
    QCOMPARE(combo->count(), 0);
    // The counter is reset after the construction probe, so each step counts only the ports its
    // own poll opens.
    made = 0;

    struct Step {
        const char *what;
        std::function<void()> change;
        QStringList listed;
        QString chosen;
        int opened; // ports opened by this poll
    };
    const Step steps[] = {
        {"nothing yet", [] {}, {}, "", 0},
        {"COM7 plugged into an empty list: chosen",
         [&] { ports.Link(7, com7.SlavePath()); },
         {"COM7"},
         "COM7",
         1},
        {"COM3 comes before it: the choice stays",
         [&] { ports.Link(3, com3.SlavePath()); },
         {"COM3", "COM7"},
         "COM7",
         1},
        {"COM3 pulled out: the choice stays", [&] { unplug(3); }, {"COM7"}, "COM7", 0},
        {"COM9 plugged in", [&] { ports.Link(9, com9.SlavePath()); }, {"COM7", "COM9"}, "COM7", 1},
        {"the chosen COM7 pulled out: the first port is chosen",
         [&] { unplug(7); },
         {"COM9"},
         "COM9",
         0},
    };
    // Each step changes the folder and then forces exactly one poll, rather than waiting for the
    // timer. The selection is kept by name, not by row: when COM3 arrives, COM7 moves from row 0
    // to row 1 and stays chosen.
    for (const Step &step : steps) {
        step.change();
        made = 0;
        form.PollPorts();
        QStringList listed;
        for (int row = 0; row < combo->count(); ++row)
            listed << combo->itemText(row);
        QVERIFY2(listed == step.listed, step.what);
        QVERIFY2(combo->currentText() == step.chosen, step.what);
        QVERIFY2(made == step.opened, step.what);
    }
    // After the last step, COM9 is alone in row 0 together with its device.
    QCOMPARE(combo->model()->index(0, 1).data().toString(),
             QString::fromStdString(com9.SlavePath()));

    // OK takes what the list shows now.
    QCOMPARE(
        Exec(form, [&] { QTest::mouseClick(Child<QPushButton>(form, "Button1"), Qt::LeftButton); }),
        int(QDialog::Accepted));
    // OK stores the number parsed from the chosen name: "COM9" gives 9.
    QCOMPARE(state.PortNo, 9);
    // No message box appeared. Any that did are listed in `unexpected` for the failure message.
    QVERIFY2(dialogs.boxes.empty(), qPrintable(dialogs.unexpected.join(u'\n')));
}

// Left to itself, the open dialog finds a port plugged in after it opened within about a second.
void ComPortFormTest::pollTimerAndFolderWatchFindANewPort() {
    Pty com7;
    PortDirectory ports;
    MainState state;
    TComPortForm form(state);
    auto *timer = form.findChild<QTimer *>(QStringLiteral("PortPollTimer"));
    // The timer is found by object name, and its interval of at most 1000 ms is what makes "about
    // a second" possible.
    QVERIFY(timer && timer->isActive());
    QVERIFY(timer->interval() <= 1000);
    auto *combo = Child<QComboBox>(form, "ComboBox1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(combo->count(), 0);

    QElapsedTimer took;
    took.start();
    ports.Link(7, com7.SlavePath());
    // Waiting up to 1500 ms leaves room beyond one poll interval.
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentText(), QStringLiteral("COM7"), 1500);
    qInfo("COM7 listed after %lld ms", took.elapsed());
}

// The description beside a port comes from what the system knows of its device; the USB ids
// are in the tooltip. A name the system learns late shows at the next poll, without an open.
void ComPortFormTest::describesAdapters() {
    Pty com4, com6;
    PortDirectory ports;
    ports.Link(4, com4.SlavePath());
    ports.Link(6, com6.SlavePath());
    // The details callback captures `known` by reference, so entries added later are seen by the
    // next poll.
    std::vector<ktr::app::PortDetails> known;
    ktr::app::PortDetails ftdi;
    ftdi.device = com4.SlavePath();
    ftdi.description = "FT232R USB UART";
    ftdi.manufacturer = "FTDI";
    ftdi.vendorId = 0x0403;
    ftdi.productId = 0x6001;
    known.push_back(ftdi);
    int made = 0;
    MainState state;
    TComPortForm form(
        state, nullptr,
        [&made] {
            ++made;
            return ktr::comm::MakeSystemSerialPort();
        },
        [&known] { return known; });
    auto *combo = Child<QComboBox>(form, "ComboBox1");
    const QAbstractItemModel *model = combo->model();
    QCOMPARE(combo->count(), 2);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("FT232R USB UART"));
    const QString tip = model->index(0, 0).data(Qt::ToolTipRole).toString();
    // The ids appear as four hex digits: 0x0403 is shown as "0403" and 0x6001 as "6001".
    QVERIFY2(tip.contains(QStringLiteral("USB vendor id 0403, product id 6001")), qPrintable(tip));
    QVERIFY2(tip.contains(QString::fromStdString(com4.SlavePath())), qPrintable(tip));
    QCOMPARE(combo->toolTip(), tip); // the chosen port's details, for the closed box
    // The system knows nothing of COM6's device, so its description cell stays empty.
    QCOMPARE(model->index(1, 2).data().toString(), QString());
    QCOMPARE(combo->itemText(0), QStringLiteral("COM4")); // the box itself keeps "COMn"

    ktr::app::PortDetails late;
    late.device = com6.SlavePath();
    late.description = "CP2102 USB to UART Bridge Controller";
    known.push_back(late);
    made = 0;
    form.PollPorts();
    QCOMPARE(model->index(1, 2).data().toString(), QString::fromStdString(late.description));
    // The late description arrives without opening anything, because COM6's device was already
    // present and only its details changed.
    QCOMPARE(made, 0);

    // The popup shows the description as a third column.
    QCOMPARE(combo->model()->columnCount(), 3);
    VerifyPopupShowsEveryColumn(form, combo);
}

void ComPortFormTest::rateBox_data() {
    QTest::addColumn<bool>("guided");
    QTest::addColumn<bool>("baudSelectable");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("pick"); // empty: the user keeps the preselected rate
    QTest::addColumn<int>("bitRate");

    // The rate strings are six characters wide, so " 57600" carries a leading space. In guided
    // mode, with a family whose rate is not selectable, the group is hidden and 57600 is stored
    // anyway.
    QTest::newRow("guided, other family") << true << false << false << " 57600"
                                          << "" << 57600;
    // In manual mode with a selectable rate, 115200 is preselected and the row picks " 57600"
    // instead.
    QTest::newRow("manual, 57600") << false << true << true << "115200"
                                   << " 57600" << 57600;
}

void ComPortFormTest::rateBox() {
    QFETCH(bool, guided);
    QFETCH(bool, baudSelectable);
    QFETCH(bool, shown);
    QFETCH(QString, preselected);
    QFETCH(QString, pick);
    QFETCH(int, bitRate);

    Pty com4;
    PortDirectory ports;
    ports.Link(4, com4.SlavePath());
    ScriptedDialogs dialogs;
    MainState state;
    state.GuidedMode = guided;
    state.BaudSelectable = baudSelectable;
    // 1 is not one of the listed rates, so the preselection cannot come from matching the previous
    // state.
    state.BitRate = 1;
    TComPortForm form(state);
    auto *rates = Child<QComboBox>(form, "ComboBox2");

    const int result = Exec(form, [&] {
        // The group's visibility is checked inside `act`, because it is only visible while the
        // dialog is shown.
        QCOMPARE(Child<QGroupBox>(form, "GroupBox2")->isVisible(), shown);
        QCOMPARE(rates->currentText(), preselected);
        // findText needs the exact padded text, leading space included.
        if (!pick.isEmpty()) rates->setCurrentIndex(rates->findText(pick));
        QTest::mouseClick(Child<QPushButton>(form, "Button1"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(state.BitRate.load(), bitRate);
    QCOMPARE(state.PortNo, 4);
    QVERIFY2(dialogs.boxes.empty(), qPrintable(dialogs.unexpected.join(u'\n')));
}

void ComPortFormTest::okAndCancel_data() {
    QTest::addColumn<std::function<void(TComPortForm &)>>("act");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("portNo");
    QTest::addColumn<int>("bitRate");

    using Act = std::function<void(TComPortForm &)>;
    const Act clickOk = [](TComPortForm &f) {
        QTest::mouseClick(Child<QPushButton>(f, "Button1"), Qt::LeftButton);
    };
    const Act enter = [](TComPortForm &f) {
        // Return pressed in the port box reaches OK only because OK is the dialog's default
        // button.
        QTest::keyClick(Child<QComboBox>(f, "ComboBox1"), Qt::Key_Return);
    };
    const Act secondPortThenOk = [clickOk](TComPortForm &f) {
        // Down moves from COM5 to the second listed port, COM12.
        QTest::keyClick(Child<QComboBox>(f, "ComboBox1"), Qt::Key_Down);
        clickOk(f);
    };
    const Act clickCancel = [](TComPortForm &f) {
        QTest::mouseClick(Child<QPushButton>(f, "Button2"), Qt::LeftButton);
    };
    const Act escape = [](TComPortForm &f) {
        QTest::keyClick(Child<QComboBox>(f, "ComboBox1"), Qt::Key_Escape);
    };
    const int ok = QDialog::Accepted, cancel = QDialog::Rejected;
    // Before: PortNo 7, BitRate 115200; guided mode offers " 57600".
    QTest::newRow("OK") << clickOk << ok << 5 << 57600;
    QTest::newRow("Enter: OK is the default") << enter << ok << 5 << 57600;
    QTest::newRow("second port, OK") << secondPortThenOk << ok << 12 << 57600;
    // Both Cancel and Escape leave the previous values untouched.
    QTest::newRow("Cancel") << clickCancel << cancel << 7 << 115200;
    QTest::newRow("Escape") << escape << cancel << 7 << 115200;
}

void ComPortFormTest::okAndCancel() {
    QFETCH(std::function<void(TComPortForm &)>, act);
    QFETCH(int, result);
    QFETCH(int, portNo);
    QFETCH(int, bitRate);

    Pty com5, com12;
    PortDirectory ports;
    ports.Link(5, com5.SlavePath());
    ports.Link(12, com12.SlavePath());
    ScriptedDialogs dialogs;
    MainState state; // guided mode, family 880
    // Port 7 is not linked, so an accepted result of 5 shows the port came from the list and not
    // from the previous state.
    state.PortNo = 7;
    state.BitRate = 115200;
    TComPortForm form(state);

    QCOMPARE(Exec(form, [&] { act(form); }), result);
    QCOMPARE(state.PortNo, portNo);
    QCOMPARE(state.BitRate.load(), bitRate);
    QVERIFY2(dialogs.boxes.empty(), qPrintable(dialogs.unexpected.join(u'\n')));
}

void ComPortFormTest::emptyListShowsTheConversionErrorAndStillClosesWithOk() {
    PortDirectory ports; // no port at all
    ScriptedDialogs dialogs;
    bool openDuringBox = false;
    MainState state; // guided mode, family 880
    state.PortNo = 7;
    state.BitRate = 115200;
    TComPortForm form(state);
    // The scripted answer closes the next message box with Ok. Its callback records whether the
    // form was still open while the box was up.
    dialogs.AnswerBox(ktr::app::BoxAnswer::Ok,
                      [&](const auto &) { openDuringBox = form.isVisible(); });
    QCOMPARE(Child<QComboBox>(form, "ComboBox1")->count(), 0);

    const int result =
        Exec(form, [&] { QTest::mouseClick(Child<QPushButton>(form, "Button1"), Qt::LeftButton); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(dialogs.boxes[0].type, ktr::app::BoxType::Exception);
    // With no port listed the chosen name is empty. Turning that into a port number fails, and the
    // message quotes the empty text.
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("'' is not a valid integer value."));
    QVERIFY(openDuringBox);
    // Unused() being zero shows the scripted answer was consumed by that one box.
    QCOMPARE(dialogs.Unused(), 0);
    // The dialog still closes as accepted, but the failed conversion stops both the port and the
    // rate from being stored.
    QCOMPARE(state.PortNo, 7);
    QCOMPARE(state.BitRate.load(), 115200); // not the " 57600" of the rate box
}

void ComPortFormTest::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // Panel1 fills the top 145 of the window's 178 pixels. The buttons sit below it at y 152: 152
    // + 25 = 177, inside the window.
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 245, 145) << "";
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(30, 12, 185, 57) << "Select COM port";
    QTest::newRow("GroupBox2") << "GroupBox2" << QRect(30, 76, 185, 57) << "Select Baudrate";
    QTest::newRow("Button1") << "Button1" << QRect(86, 152, 75, 25) << "OK";
    QTest::newRow("Button2") << "Button2" << QRect(168, 152, 75, 25) << "Cancel";
}

void ComPortFormTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    PortDirectory ports;
    MainState state; // guided mode, family 880
    TComPortForm form(state);
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    // The title is checked for group boxes and the text for buttons. Panel1 is neither, so only
    // its geometry is compared.
    if (auto *box = qobject_cast<QGroupBox *>(widget)) QCOMPARE(box->title(), text);
    if (auto *button = qobject_cast<QPushButton *>(widget)) QCOMPARE(button->text(), text);
}

void ComPortFormTest::window() {
    PortDirectory ports;
    QWidget mainWindow;
    // The parent window is placed away from the origin, so that centring on it can be told apart
    // from centring on the screen.
    mainWindow.setGeometry(120, 90, 500, 400);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    MainState state; // guided mode, family 880
    TComPortForm form(state, &mainWindow);

    QCOMPARE(form.windowTitle(), QStringLiteral("COM Port"));
    // Equal minimum and maximum sizes fix the window at 245 by 178.
    QCOMPARE(form.minimumSize(), QSize(245, 178));
    QCOMPARE(form.maximumSize(), QSize(245, 178));
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pixelSize(), 12);
    QVERIFY(Child<QPushButton>(form, "Button1")->isDefault());

    auto *portBox = Child<QComboBox>(form, "ComboBox1");
    auto *rateBox = Child<QComboBox>(form, "ComboBox2");
    QVERIFY(!portBox->isEditable());
    QVERIFY(!rateBox->isEditable());
    QCOMPARE(portBox->width(), 145);
    QCOMPARE(rateBox->width(), 145);
    QVERIFY(Child<QGroupBox>(form, "GroupBox1")->contentsRect().contains(portBox->geometry()));
    QVERIFY(Child<QGroupBox>(form, "GroupBox2")->contentsRect().contains(rateBox->geometry()));
    // The three items are read before the count is checked, so a list of a different length still
    // shows its texts on failure.
    const QStringList rates{rateBox->itemText(0), rateBox->itemText(1), rateBox->itemText(2)};
    QCOMPARE(rateBox->count(), 3);
    QCOMPARE(rates, (QStringList{" 38400", " 57600", "115200"}));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // manhattanLength adds the horizontal and vertical distances between the two centres.
    const QPoint offset = form.frameGeometry().center() - mainWindow.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 1, "not centred on the main window"); // odd width
}

// QTEST_MAIN builds the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ComPortFormTest)
#include "ComPortFormTest.moc"
