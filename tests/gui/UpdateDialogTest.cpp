// The update dialogs: their controls, a run to its box and the close 300 ms after it, "Cancel",
// Escape, a close request and a log-off asked that leave a running update alone, a port that cannot
// be opened, the blink timer and the status line, on a scripted serial line; and one whole update
// against bootsim on a pseudo-terminal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include "app/qt/UpdateDialogs.h"
#include "comm/LinePacer.h"
#include "comm/port/FakeSerialPort.h"
#include "support/ScriptedDialogs.h"
#include "tests/update/LineResponder.h"
#include "tests/update/TestFiles.h"
#include "update/Messages.h"

#ifdef KTR_GUI_BOOTSIM
#include <QComboBox>

#include "app/qt/ComPortForm.h"
#include "app/qt/Main.h"
#include "support/ModalDriver.h"
#include "tests/tools/bootsim/BootsimHarness.h"
#include "tools/mkfirmware/Generator.h"
#endif

using namespace ktr;
using namespace ktr::app;
using ktr::app::test::ScriptedDialogs;
using ktr::update::Family;
using ktr::update::Outcome;
using ktr::update::test::kSampleLines;
using ktr::update::test::kSampleSum;
using ktr::update::test::LineResponder;
namespace msg = ktr::update::msg;

Q_DECLARE_METATYPE(ktr::update::Family)
Q_DECLARE_METATYPE(ktr::update::Outcome)
Q_DECLARE_METATYPE(ktr::app::BoxType)

namespace {

// Time that runs ten times faster than real time once started: the probe's 1000 ms waits cost
// 100 ms, while replies that come through the component's threads still arrive well within
// every time-out. It stands still until the scripted boot loader first sees the line, so a GUI
// thread busy with the dialog's first paint cannot eat the first probe's window.
class FastClock final : public Clock {
public:
    void Start() {
        std::int64_t expected = 0;
        start_.compare_exchange_strong(expected, Ticks());
    }
    std::uint32_t now_ms() override {
        const std::int64_t start = start_.load();
        return start ? static_cast<std::uint32_t>(Ticks() - start) : 0;
    }
    void sleep_ms(std::uint32_t ms) override { std::this_thread::sleep_for(ms * kTick); }
    void wait_ms(Wakeup &wakeup, Wakeup::Ticket ticket, std::uint32_t ms) override {
        wakeup.wait_for(ticket, ms * kTick);
    }

private:
    static constexpr std::chrono::microseconds kTick{100};
    static std::int64_t Ticks() {
        return std::chrono::steady_clock::now().time_since_epoch() / kTick + 1;
    }
    std::atomic<std::int64_t> start_{0}; // 0: not started
};

// One dialog on a scripted line, with the main window's state it copies and its boxes answered
// from a script. The responder is pumped from the GUI thread's event loop.
struct Rig {
    explicit Rig(Family family = Family::F880, const std::string &model = "KLR880V",
                 const std::vector<std::string> &lines = kSampleLines, bool realClock = false,
                 const std::string &extension = ".scn") {
        // As a file dialog or a drop hands it over: the system's name decoded as Qt decodes it.
        state.FirmwarePath =
            QFile::decodeName(
                QByteArray::fromStdString(dir.WriteLines(model + "_V1" + extension, lines)))
                .toStdString();
        state.ModelName = model;
        state.PortNo = 3;
        state.BitRate = 57600;
        dialog = MakeUpdateDialog(family, state, nullptr,
                                  {line->Factory(), realClock ? nullptr : &clock});
        QObject::connect(&pump, &QTimer::timeout, [this] {
            if (!line->Written().empty()) clock.Start();
            responder.Pump();
        });
        pump.start(1);
    }
    template <class T = QWidget> T *Find(const char *name) const {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    // The bytes written after "*PRG": the data phase and what followed it.
    // What the port had been given may still go out once the line is released, no more than
    // the transmit thread's lead; the worker sent nothing more, and the port is closed with the
    // dialog.
    void ReleaseAndCheckNothingMoreWasSent() {
        line->HoldWrites(false);
        dialog.reset();
        QVERIFY(!line->IsOpen());
        const std::string data = AfterPrg();
        comm::LinePacer pacer;
        pacer.Update(0, state.BitRate.load(), -1);
        QVERIFY2(data.size() <= pacer.LeadBytes(), data.c_str());
        QVERIFY(data.find(kSampleLines.back()) == std::string::npos);
    }

    // The held line goes again, the box the worker waits on is answered: the update completes
    // with every line sent.
    void ReleaseAndComplete() {
        dialogs.AnswerBox(BoxAnswer::Ok);
        line->HoldWrites(false);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 10000);
        QCOMPARE(dialog->Result(), Outcome::Completed);
        QVERIFY(AfterPrg().find(kSampleLines.back()) != std::string::npos);
    }

    std::string AfterPrg() const {
        const std::string written = line->Written();
        const auto at = written.find("*PRG\r");
        return at == std::string::npos ? std::string() : written.substr(at + 5);
    }

    update::test::TestDir dir;
    std::shared_ptr<comm::FakeLine> line = std::make_shared<comm::FakeLine>();
    LineResponder responder{line};
    FastClock clock;
    MainState state;
    ScriptedDialogs dialogs;
    QTimer pump;
    std::unique_ptr<UpdateDialog> dialog; // last: goes first, closing the port
};

// Ends a modal run that a test no longer drives, so a fault fails the test instead of hanging it.
void Watchdog(UpdateDialog *dialog, int ms = 15000) {
    QTimer::singleShot(ms, dialog, [dialog] { dialog->reject(); });
}

// When a widget was shown and hidden.
class VisibilityLog final : public QObject {
public:
    explicit VisibilityLog(QWidget *widget) {
        widget->installEventFilter(this);
        clock_.start();
    }
    struct Change {
        bool shown;
        qint64 atMs;
    };
    std::vector<Change> changes;

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            changes.push_back({event->type() == QEvent::Show, clock_.elapsed()});
        return false;
    }

private:
    QElapsedTimer clock_;
};

// In place of QSessionManager, which tests cannot make: interaction allowed or not, and what the
// dialog asked of it.
class FakeSessionManager final : public SessionEndQuery {
public:
    explicit FakeSessionManager(bool allowsInteraction) : allowsInteraction_(allowsInteraction) {}
    bool MayRefuse() override {
        ++asked;
        return allowsInteraction_;
    }
    void Refuse() override { cancelled = true; }
    int asked = 0;
    bool cancelled = false;

private:
    const bool allowsInteraction_;
};

} // namespace

class UpdateDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controls_data();
    void controls();
    void runEndsWithItsBoxAndClosesAfterIt_data();
    void runEndsWithItsBoxAndClosesAfterIt();
    void cancelStopsTheWorkerAndCloses();
    void escapeAndCloseRequestLeaveTheUpdateRunning();
    void cancelAfterTheEndLeavesTheResultAlone();
    void portThatCannotBeOpenedShowsTheExceptionBox();
    void blinkTimerTogglesLabel1();
    void aLogOffAskedIsRefusedWhileTheUpdateRuns();
    void quittingCancelsARunningUpdate();
    void statusLineTellsBytesAndTimeLeft();
    void attentionAtTheEndOnlyInTheBackground_data();
    void attentionAtTheEndOnlyInTheBackground();
    void aNameThatIsNotUtf8IsSentAsItsOwnFile();
#ifdef KTR_GUI_BOOTSIM
    void wholeUpdateAgainstBootsim();
    void guidedUpdateWithTheCablePluggedInLate();
#endif

private:
    QTemporaryDir ports_; // $KTR_LDR_PORTS: COMn are the links "comn" in here
};

void UpdateDialogTest::initTestCase() {
    QVERIFY(ports_.isValid());
    // Qt's painting fills run in its global pool; one pooled thread keeps the hand-overs inside
    // Qt (out of ThreadSanitizer's sight, see tsan-qt.supp) between two threads.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Set before any thread runs: the port names are looked up from the environment.
    qputenv("KTR_LDR_PORTS", QFile::encodeName(ports_.path()));
}

void UpdateDialogTest::controls_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("maximize");
    QTest::newRow("410") << Family::F410 << "ktr::app::TForm410" << false;
    QTest::newRow("508") << Family::F508 << "ktr::app::TForm508" << false;
    QTest::newRow("640") << Family::F640 << "ktr::app::TForm640" << false;
    QTest::newRow("880") << Family::F880 << "ktr::app::TForm880" << true;
}

void UpdateDialogTest::controls() {
    QFETCH(Family, family);
    QFETCH(QString, className);
    QFETCH(bool, maximize);
    Rig rig(family);
    UpdateDialog *d = rig.dialog.get();

    QCOMPARE(QString::fromLatin1(d->metaObject()->className()), className);
    QCOMPARE(d->windowTitle(), QStringLiteral("KTR_LDR"));
    QCOMPARE(d->size(), QSize(472, 159));
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QCOMPARE(d->font().family(), QStringLiteral("Arial"));
    QCOMPARE(d->font().pixelSize(), 12);
    QVERIFY(d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), maximize);
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    struct Control {
        const char *name;
        const char *parent;
        QRect geometry; // an empty size: the control sizes itself to its text
        QString text;
        bool visible;
    };
    const Control controls[] = {
        {"Panel1", "", {0, 0, 472, 121}, {}, true},
        {"Label1", "Panel1", {179, 16, 0, 0}, "Updating firmware....", false},
        {"Label2",
         "Panel1",
         {68, 48, 0, 0},
         "* DO NOT unplug the AC adaptor while updating the firmware.",
         true},
        {"ProgressBar1", "Panel1", {15, 68, 441, 25}, {}, true},
        {"Button1", "", {198, 128, 75, 25}, "Cancel", true},
    };
    for (const Control &c : controls) {
        QWidget *w = rig.Find(c.name);
        QVERIFY2(w, c.name);
        QCOMPARE(w->parentWidget()->objectName(),
                 *c.parent ? QString::fromLatin1(c.parent) : d->objectName());
        QCOMPARE(w->pos(), c.geometry.topLeft());
        if (!c.geometry.size().isEmpty()) QCOMPARE(w->size(), c.geometry.size());
        QVERIFY2(d->rect().contains(w->mapTo(d, w->rect().bottomRight())), c.name);
        if (auto *label = qobject_cast<QLabel *>(w)) QCOMPARE(label->text(), c.text);
        if (auto *button = qobject_cast<QPushButton *>(w)) QCOMPARE(button->text(), c.text);
        QCOMPARE(w->isVisibleTo(d), c.visible);
    }
    auto *bar = rig.Find<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    // The status line lives in the panel's strip below the bar.
    auto *status = rig.Find<QLabel>("StatusLine");
    QCOMPARE(status->parentWidget(), rig.Find("Panel1"));
    QVERIFY(status->geometry().top() >= 98 && status->geometry().bottom() < 121);
    QVERIFY(status->text().isEmpty());

    auto *blink = rig.Find<QTimer>("Timer1");
    auto *close = rig.Find<QTimer>("Timer2");
    QCOMPARE(blink->interval(), 500);
    QCOMPARE(close->interval(), 300);
    QVERIFY(!blink->isActive() && !close->isActive());
    // Created, not shown: nothing is opened yet.
    QVERIFY(rig.line->Calls().empty());

    // Shown over the main window, centred on it (destroyed before it could start).
    QWidget main;
    main.setGeometry(60, 40, 600, 400);
    main.show();
    auto centred = MakeUpdateDialog(family, rig.state, &main, {rig.line->Factory(), &rig.clock});
    centred->show();
    QVERIFY((centred->geometry().center() - main.geometry().center()).manhattanLength() <= 2);
    centred.reset();
    QTest::qWait(0);
    QVERIFY(rig.line->Calls().empty());
}

void UpdateDialogTest::runEndsWithItsBoxAndClosesAfterIt_data() {
    QTest::addColumn<QString>("answerOf"); // the command whose answer changes ...
    QTest::addColumn<QString>("answer");   // ... to this ("" : none)
    QTest::addColumn<BoxType>("boxType");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("wireEnd"); // what the scanner received last

    const auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), s.size()); };
    QTest::newRow("completed") << "*OFF"
                               << "OK\r\n"
                               << BoxType::Information << text(msg::kCompleted)
                               << Outcome::Completed << "*PGL 1000000000000000000\r*OFF\r";
    QTest::newRow("no boot loader")
        << ""
        << "" << BoxType::Error << text(msg::kCommError) << Outcome::CommError << "\r\r\r\r\r";
    QTest::newRow("wrong model") << "*MDL"
                                 << "KLR880X\r\n"
                                 << BoxType::Error << text(msg::WrongModel("KLR880V"))
                                 << Outcome::WrongModel << "\r*MDL\r";
}

void UpdateDialogTest::runEndsWithItsBoxAndClosesAfterIt() {
    QFETCH(QString, answerOf);
    QFETCH(QString, answer);
    QFETCH(BoxType, boxType);
    QFETCH(QString, boxText);
    QFETCH(Outcome, outcome);
    QFETCH(QString, wireEnd);
    Rig rig;
    if (answer.isEmpty())
        rig.responder.answers.erase(answerOf.toStdString());
    else
        rig.responder.answers[answerOf.toStdString()] = answer.toStdString();
    UpdateDialog *d = rig.dialog.get();

    QElapsedTimer sinceBox;
    bool upDuringBox = false;
    QString statusDuringBox;
    rig.dialogs.AnswerBox(BoxAnswer::Ok, [&](const ScriptedDialogs::Box &) {
        upDuringBox = d->isVisible();
        statusDuringBox = rig.Find<QLabel>("StatusLine")->text();
        sinceBox.start();
    });
    Watchdog(d);
    d->exec();

    QVERIFY(rig.dialogs.unexpected.isEmpty());
    QCOMPARE(rig.dialogs.Unused(), 0);
    QCOMPARE(rig.dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(rig.dialogs.boxes[0].text, boxText);
    QCOMPARE(rig.dialogs.boxes[0].type, boxType);
    QCOMPARE(rig.dialogs.boxes[0].text, boxText);
    QVERIFY(upDuringBox);
    // Under an error box the status line names the update's record, by its final name.
    const QString recordShown = QStringLiteral("Record of this update: ");
    if (boxType == BoxType::Error) {
        QVERIFY2(statusDuringBox.startsWith(recordShown), qPrintable(statusDuringBox));
        const QString record = statusDuringBox.mid(recordShown.size());
        QVERIFY2(record.endsWith(QStringLiteral("_KLR880V_") +
                                 QLatin1String(update::OutcomeWord(outcome)) +
                                 QStringLiteral(".txt")),
                 qPrintable(record));
        QVERIFY(QFileInfo(record).isFile());
        QVERIFY(record.startsWith(QString::fromStdString(PathString(update::RecordsFolder()))));
    } else {
        QVERIFY2(!statusDuringBox.startsWith(recordShown), qPrintable(statusDuringBox));
    }
    // The close timer closes the dialog 300 ms after the box was dismissed.
    QVERIFY2(sinceBox.elapsed() >= 250 && sinceBox.elapsed() < 2000,
             QByteArray::number(sinceBox.elapsed()));
    QCOMPARE(d->Result(), outcome);
    QVERIFY(!rig.Find<QTimer>("Timer1")->isActive());
    QVERIFY(!rig.Find("Label1")->isVisibleTo(d));
    const std::string written = rig.line->Written();
    const std::string end = wireEnd.toStdString();
    QVERIFY2(written.size() >= end.size() &&
                 written.compare(written.size() - end.size(), end.size(), end) == 0,
             written.c_str());
    if (outcome == Outcome::Completed) {
        // The family 880 worker took the transfer rate from the main window's state.
        QVERIFY(written.find("\r*SPD 4\r") != std::string::npos);
        QCOMPARE(rig.line->State().BaudRate, 57600u);
        QCOMPARE(rig.Find<QProgressBar>("ProgressBar1")->value(), int(kSampleLines.size()));
        QVERIFY(rig.Find<QLabel>("StatusLine")->text().startsWith(QStringLiteral("100%")));
    }
    rig.dialog.reset();
    QVERIFY(!rig.line->IsOpen());
}

// A rig whose worker waits in the data phase: writes stall from "*PRG" on and the queue fills.
struct StalledRig : Rig {
    StalledRig() : Rig(Family::F880, "KLR880V", Lines()) {
        responder.after = [this](const std::string &command) {
            if (command == "*PRG") line->HoldWrites(true);
        };
        dialog->show();
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines(20, kSampleLines[1]);
        lines.front() = kSampleLines.front();
        lines.back() = kSampleLines.back();
        return lines;
    }
};

void UpdateDialogTest::cancelStopsTheWorkerAndCloses() {
    StalledRig rig;
    UpdateDialog *d = rig.dialog.get();
    QTRY_COMPARE(rig.Find<QProgressBar>("ProgressBar1")->maximum(), 20);

    QElapsedTimer took;
    took.start();
    QTest::mouseClick(rig.Find("Button1"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 2000);
    QVERIFY2(took.elapsed() < 600, QByteArray::number(took.elapsed()));
    QCOMPARE(d->Result(), Outcome::Cancelled);
    QVERIFY(rig.dialogs.boxes.empty());
    QVERIFY(!rig.Find<QTimer>("Timer1")->isActive());

    rig.ReleaseAndCheckNothingMoreWasSent();
}

// Only "Cancel" stops a transfer: Escape and the window manager's close request (Alt+F4) leave it
// running to its end.
void UpdateDialogTest::escapeAndCloseRequestLeaveTheUpdateRunning() {
    StalledRig rig;
    UpdateDialog *d = rig.dialog.get();
    QTRY_COMPARE(rig.Find<QProgressBar>("ProgressBar1")->maximum(), 20);
    const auto closeRequest = [d] {
        QCloseEvent request; // what the window system delivers for Alt+F4
        QApplication::sendEvent(d->windowHandle(), &request);
        return request.isAccepted();
    };

    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!closeRequest());
    QTest::qWait(50);
    QVERIFY(d->isVisible());
    QCOMPARE(d->Result(), Outcome::Running);

    rig.ReleaseAndComplete();
    QCOMPARE(rig.dialogs.boxes.size(), std::size_t(1));
}

void UpdateDialogTest::cancelAfterTheEndLeavesTheResultAlone() {
    Rig rig;
    rig.dialogs.AnswerBox(BoxAnswer::Ok);
    UpdateDialog *d = rig.dialog.get();
    QSignalSpy ended(d, &UpdateDialog::updateEnded);
    d->show();
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(rig.Find<QTimer>("Timer2")->isActive());
    const auto written = rig.line->Written();

    QTest::mouseClick(rig.Find("Button1"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->Result(), Outcome::Completed);
    QVERIFY(!rig.Find<QTimer>("Timer2")->isActive());
    QCOMPARE(rig.line->Written(), written);
    QCOMPARE(rig.dialogs.boxes.size(), std::size_t(1));
}

void UpdateDialogTest::portThatCannotBeOpenedShowsTheExceptionBox() {
    Rig rig;
    rig.line->AddDevice("/dev/elsewhere"); // COM3 names no device of the line
    UpdateDialog *d = rig.dialog.get();

    bool upDuringBox = false;
    bool stateAfterBox = false;
    QElapsedTimer sinceCancel;
    rig.dialogs.AnswerBox(BoxAnswer::Ok, [&](const ScriptedDialogs::Box &) {
        upDuringBox = d->isVisible();
        // Once the box is gone: the dialog stays up with no worker and both timers off, and
        // "Cancel" closes it.
        QTimer::singleShot(0, d, [&] {
            stateAfterBox = d->isVisible() && d->Result() == Outcome::PortProblem &&
                            !rig.Find<QTimer>("Timer1")->isActive() &&
                            !rig.Find<QTimer>("Timer2")->isActive();
            sinceCancel.start();
            QTest::mouseClick(rig.Find("Button1"), Qt::LeftButton);
        });
    });
    Watchdog(d);
    d->exec();

    QCOMPARE(rig.dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(rig.dialogs.boxes[0].type, BoxType::Exception);
    QCOMPARE(rig.dialogs.boxes[0].text, QString::fromUtf8(comm::kMsgCannotOpen) + u'\n' +
                                            ports_.path() + "/com3: no such device.");
    QVERIFY(upDuringBox);
    QVERIFY(stateAfterBox);
    QVERIFY2(sinceCancel.elapsed() < 250, QByteArray::number(sinceCancel.elapsed()));
    QVERIFY(rig.line->Written().empty());
}

// A log-off asked (commitDataRequest) while the worker waits in the data phase is refused where
// the session manager allows interaction, and the update goes on either way, to its end; before
// the update runs nothing is asked of the session manager. The session's end itself: below.
void UpdateDialogTest::aLogOffAskedIsRefusedWhileTheUpdateRuns() {
    StalledRig rig;
    UpdateDialog *d = rig.dialog.get();
    FakeSessionManager beforeStart(true);
    d->SessionEndAsked(beforeStart); // the update starts from the event loop
    QCOMPARE(beforeStart.asked, 0);
    QTRY_COMPARE(rig.Find<QProgressBar>("ProgressBar1")->maximum(), 20);

    for (const bool allowsInteraction : {true, false}) {
        FakeSessionManager manager(allowsInteraction);
        d->SessionEndAsked(manager);
        QCOMPARE(manager.asked, 1);
        QCOMPARE(manager.cancelled, allowsInteraction);
        QVERIFY(d->isVisible());
        QCOMPARE(d->Result(), Outcome::Running);
    }

    rig.ReleaseAndComplete();
}

// The session ends after all, or a termination signal comes (aboutToQuit) while the worker waits
// in the data phase: Cancel, nothing more sent, the port closed.
void UpdateDialogTest::quittingCancelsARunningUpdate() {
    std::vector<std::string> lines(20, kSampleLines[1]);
    lines.front() = kSampleLines.front();
    lines.back() = kSampleLines.back();
    Rig rig(Family::F880, "KLR880V", lines);
    rig.responder.after = [&](const std::string &command) {
        if (command == "*PRG") rig.line->HoldWrites(true);
    };
    UpdateDialog *d = rig.dialog.get();
    d->show();
    QTRY_COMPARE(rig.Find<QProgressBar>("ProgressBar1")->maximum(), 20);

    QMetaObject::invokeMethod(qApp, "aboutToQuit");
    QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 2000);
    QCOMPARE(d->Result(), Outcome::Cancelled);
    QVERIFY(rig.dialogs.boxes.empty());

    rig.ReleaseAndCheckNothingMoreWasSent();
}

void UpdateDialogTest::blinkTimerTogglesLabel1() {
    // Family 640 waits up to 180 s of real time for "*ULE": the label blinks meanwhile.
    Rig rig(Family::F640, "MX-QK52", kSampleLines, /*realClock=*/true, ".mot");
    rig.responder.answers = {{"", "BOOT\r\n"}, {"*MDL", "MX-QK52\r\n"}};
    UpdateDialog *d = rig.dialog.get();
    auto *label = rig.Find<QLabel>("Label1");
    auto *blink = rig.Find<QTimer>("Timer1");
    VisibilityLog log(label);
    d->show();
    QTRY_VERIFY(blink->isActive());
    QVERIFY(!label->isVisibleTo(d));
    QTRY_VERIFY_WITH_TIMEOUT(log.changes.size() >= 2, 3000);
    QVERIFY(log.changes[0].shown && !log.changes[1].shown);
    const qint64 interval = log.changes[1].atMs - log.changes[0].atMs;
    QVERIFY2(interval >= 450 && interval < 1500, QByteArray::number(interval));

    d->reject();
    QVERIFY(!d->isVisible());
    QVERIFY(!blink->isActive());
    QCOMPARE(d->Result(), Outcome::Cancelled);
    QVERIFY(rig.dialogs.boxes.empty());
}

// The status line shows what the presenter says (its figures: tests/presenters).
void UpdateDialogTest::statusLineTellsBytesAndTimeLeft() {
    // The sample's lines put 17, 43, 45, 31 and 11 bytes on the wire (147 in all).
    VirtualClock clock;
    Rig rig;
    rig.dialog = MakeUpdateDialog(Family::F880, rig.state, nullptr, {rig.line->Factory(), &clock});
    UpdateDialog *d = rig.dialog.get();
    auto *status = rig.Find<QLabel>("StatusLine");

    d->Presenter().SetProgressBytes(update::TransferProgress({17, 43, 45, 31, 11}));
    d->Presenter().SetProgressRange(0, 5);
    QCOMPARE(status->text(), QStringLiteral("0%"));
    clock.advance(1000);
    d->Presenter().SetProgressPosition(2);
    QCOMPARE(rig.Find<QProgressBar>("ProgressBar1")->value(), 2);
    QCOMPARE(status->text(), QStringLiteral("40%   60 B/s   0:01 left"));
}

#ifdef KTR_GUI_BOOTSIM
// A model's sample firmware in a folder of its own, and the file bootsim reports to.
struct SampleOnDisk {
    explicit SampleOnDisk(const std::string &model)
        : sample(mkfirmware::Generate(Options(model))),
          firmware(dir.WriteLines(mkfirmware::SampleFileName(Options(model)), sample.lines)),
          report(dir.path() / "report.json") {}
    static mkfirmware::Options Options(const std::string &model) {
        mkfirmware::Options options;
        options.model = model;
        options.dataBytes = 2048;
        return options;
    }
    update::test::TestDir dir;
    mkfirmware::Sample sample;
    std::string firmware;
    std::filesystem::path report;
};

// The update's end asks for attention for the dialog, before its box, only while no window of
// the program is the active one (a window that is no widget stands for another program's:
// offscreen, the alert itself shows nothing). The progress outside the dialog follows the run and
// is gone at its end.
void UpdateDialogTest::attentionAtTheEndOnlyInTheBackground_data() {
    QTest::addColumn<bool>("behind");
    QTest::newRow("the dialog active") << false;
    QTest::newRow("another program's window active") << true;
}

void UpdateDialogTest::attentionAtTheEndOnlyInTheBackground() {
    QFETCH(bool, behind);
    struct Progress final : TaskProgressView {
        std::vector<TaskState> states;
        void ShowTaskProgress(TaskState state, double) override { states.push_back(state); }
    } progress;
    std::vector<QWidget *> alerted;
    Rig rig;
    rig.dialog = MakeUpdateDialog(Family::F880, rig.state, nullptr,
                                  {rig.line->Factory(), &rig.clock, &progress,
                                   [&](QWidget *window) { alerted.push_back(window); }});
    UpdateDialog *d = rig.dialog.get();
    std::size_t alertsAtBox = 0;
    rig.dialogs.AnswerBox(BoxAnswer::Ok,
                          [&](const ScriptedDialogs::Box &) { alertsAtBox = alerted.size(); });

    rig.pump.stop(); // the scanner waits until the windows are in place
    d->show();
    QWindow other;
    if (behind) {
        other.show();
        other.requestActivate();
        QTRY_VERIFY(!QApplication::activeWindow());
    } else {
        QTRY_COMPARE(QApplication::activeWindow(), d);
    }
    rig.pump.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 10000);

    QCOMPARE(d->Result(), Outcome::Completed);
    QCOMPARE(rig.dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(alerted, behind ? std::vector<QWidget *>{d} : std::vector<QWidget *>{});
    QCOMPARE(alertsAtBox, alerted.size());
    QVERIFY(progress.states.size() >= 3);
    QCOMPARE(progress.states.front(), TaskState::Indeterminate);
    QCOMPARE(progress.states[1], TaskState::Normal);
    QCOMPARE(progress.states.back(), TaskState::None);
}

void UpdateDialogTest::wholeUpdateAgainstBootsim() {
    namespace fs = std::filesystem;
    const SampleOnDisk disk("MX410K");
    const auto &[dir, sample, firmware, report] = disk;
    const auto before = dir.Snapshot();
    const fs::path link = QFile::encodeName(ports_.filePath("com7")).toStdString();

    bootsim::test::BootsimProcess sim({"--family", "410", "--model", "MX410K", "--report",
                                       report.string(), "--idle-timeout", "3000", "--link",
                                       link.string()});
    MainState state;
    state.FirmwarePath = firmware;
    state.ModelName = "MX410K";
    state.PortNo = 7;
    ScriptedDialogs dialogs;
    dialogs.AnswerBox(BoxAnswer::Ok);
    auto dialog = MakeUpdateDialog(Family::F410, state, nullptr);
    QElapsedTimer took;
    took.start();
    Watchdog(dialog.get(), 10000);
    dialog->exec();
    QCOMPARE(dialog->Result(), Outcome::Completed);
    dialog.reset();
    sim.Stop();
    fs::remove(link);
    qInfo("whole update in %lld ms", took.elapsed());

    QCOMPARE(dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(dialogs.boxes[0].type, BoxType::Information);
    QCOMPARE(dialogs.boxes[0].text,
             QString::fromUtf8(msg::kCompleted.data(), msg::kCompleted.size()));
    const auto session = bootsim::test::ReadJson(report)["sessions"][0];
    QVERIFY2(session["complete"].get<bool>() && session["correct"].get<bool>(),
             session.dump().c_str());
    QCOMPARE(session["corrupt_lines"].get<int>(), 0);
    QCOMPARE(session["data_lines"].get<std::size_t>(), sample.lines.size());
    QCOMPARE(session["data_bytes"].get<std::size_t>(), sample.dataBytes);
    QVERIFY(session["image_sum"] == session["header_sum"]);
    // The temporary plain file is gone again; the firmware is untouched.
    fs::remove(report);
    QCOMPARE(dir.Snapshot(), before);
}
#endif

#ifdef KTR_GUI_BOOTSIM
// The guided sequence when the cable goes in only after the COM port dialog opened on an empty
// list: the simulator's port appears in the open dialog, is chosen, and the update completes.
void UpdateDialogTest::guidedUpdateWithTheCablePluggedInLate() {
    namespace fs = std::filesystem;
    const SampleOnDisk disk("KLR880V");
    const auto &[dir, sample, firmware, report] = disk;
    const fs::path link = QFile::encodeName(ports_.filePath("com7")).toStdString();

    std::optional<bootsim::test::BootsimProcess> sim;
    int listedBefore = -1;
    ScriptedDialogs dialogs;
    dialogs.AnswerBox(BoxAnswer::Ok); // welcome
    dialogs.AnswerOpenFile(QFile::decodeName(firmware.c_str()));
    dialogs.AnswerBox(BoxAnswer::Ok, [&](const auto &) { // the instructions; the port dialog next
        test::WhenModal<TComPortForm>([&](TComPortForm &form) {
            auto *combo = form.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
            listedBefore = combo->count();
            sim.emplace(std::vector<std::string>{"--family", "880", "--model", "KLR880V",
                                                 "--report", report.string(), "--idle-timeout",
                                                 "3000", "--link", link.string()});
            [&] {
                QTRY_COMPARE_WITH_TIMEOUT(combo->currentText(), QStringLiteral("COM7"), 3000);
                form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
            }();
            if (form.isVisible()) form.reject(); // ends the program instead of hanging the test
        });
    });
    dialogs.AnswerBox(BoxAnswer::Ok); // "Press "OK" to start updating."
    dialogs.AnswerBox(BoxAnswer::Ok); // the update's end
    TMainForm main({{}, QString::fromStdString((dir.path() / "ktr_ldr.ini").string()), {}});
    main.show();
    QTRY_VERIFY_WITH_TIMEOUT(!main.isVisible(), 30000);
    QCOMPARE(listedBefore, 0);
    QVERIFY(sim);
    const int simExit = sim->Wait();
    fs::remove(link);

    QVERIFY2(dialogs.unexpected.isEmpty(), qPrintable(dialogs.unexpected.join(u'\n')));
    QCOMPARE(dialogs.Unused(), 0);
    QCOMPARE(dialogs.boxes.back().text,
             QString::fromUtf8(msg::kCompleted.data(), msg::kCompleted.size()));
    QCOMPARE(main.State().PortNo, 7);
    QCOMPARE(simExit, 0);
    const auto session = bootsim::test::ReadJson(report)["sessions"][0];
    QVERIFY2(session["complete"].get<bool>() && session["correct"].get<bool>(),
             session.dump().c_str());
    QCOMPARE(session["data_lines"].get<std::size_t>(), sample.lines.size());
}
#endif

QTEST_MAIN(UpdateDialogTest)
// A name from an old archive reaches the dialog with U+FFFD in place of its odd bytes: the file
// it stands for is sent, not refused, and no other file is taken for it.
void UpdateDialogTest::aNameThatIsNotUtf8IsSentAsItsOwnFile() {
    Rig rig(Family::F880, "KLR880V", kSampleLines, false, "\x83\x84.scn");
    QVERIFY(rig.state.FirmwarePath.find("\xEF\xBF\xBD") != std::string::npos);
    rig.dir.Write("KLR880V_V1\xEF\xBF\xBD.scn", "S00600004844521B\r\nS9030000FC\r\n");
    rig.dialogs.AnswerBox(BoxAnswer::Ok);
    Watchdog(rig.dialog.get());
    rig.dialog->exec();
    QCOMPARE(rig.dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(rig.dialogs.boxes[0].text, QString::fromUtf8(update::msg::kCompleted.data()));
    QVERIFY(rig.AfterPrg().find(kSampleLines[2]) != std::string::npos);
}

#include "UpdateDialogTest.moc"
