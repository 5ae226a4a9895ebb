#include "app/UpdateDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/Dialogs.h"
#include "app/ExceptionBox.h"
#include "app/Placement.h"
#include "app/WidgetStyle.h"

namespace ktr::app {
namespace {

constexpr int kBlinkMs = 500;
constexpr int kCloseMs = 300;
// How long closing waits for a cancelled worker before it lets the GUI run again and retries.
constexpr std::uint32_t kLeaveWaitMs = 300;
constexpr int kLeaveRetryMs = 20;

// Paths reach the core as the bytes the system's file functions take.
std::string EncodedPath(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

UpdateDialog::UpdateDialog(update::Family family, MainState &state, QWidget *centreOn,
                           UpdateDialogOptions options)
    : QDialog(centreOn), family_(family), state_(state),
      clock_(options.clock ? *options.clock : SystemClock()), FirmwarePath(state.FirmwarePath),
      ModelName(state.ModelName), PortNo(state.PortNo),
      progress_(update::TransferProgress::ForFile(EncodedPath(FirmwarePath), family,
                                                  ModelName.toStdString())),
      session_(family, dispatcher_, *this, clock_,
               options.makePort ? std::move(options.makePort)
                                : comm::PortFactory(comm::MakeSystemSerialPort)) {
    FormCreate();
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::FormCreate() {
    setObjectName(QStringLiteral("Form") + QLatin1String(update::FamilyName(family_)));
    // No close button: only "Cancel" stops a transfer.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    if (family_ == update::Family::F880) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(ApplicationTitle());
    CentreOnParentWhenShown(this);
    setFont(ArialPx(12));
    setFixedSize(472, 159);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 0, 472, 121);
    Label1 = AddLabel(Panel1, "Label1", QStringLiteral("Updating firmware...."), {179, 16});
    Label1->hide();
    Label2 = AddLabel(Panel1, "Label2",
                      QStringLiteral("* DO NOT unplug the AC adaptor while updating the firmware."),
                      {68, 48});
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(15, 68, 441, 25);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Update progress"));
    // Below the bar, in the panel's free strip: percent, rate and time left of the data phase.
    StatusLine = new QLabel(Panel1);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFont(ArialPx(11));
    StatusLine->setAlignment(Qt::AlignCenter);
    StatusLine->setGeometry(15, 99, 441, 16);

    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(198, 128, 75, 25);
    // Enter must not cancel an update by accident.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { Button1Click(); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kBlinkMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(kCloseMs);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, [this] { Guarded(this, [this] { Timer2Timer(); }); });
    LeaveTimer = new QTimer(this);
    LeaveTimer->setObjectName(QStringLiteral("LeaveTimer"));
    LeaveTimer->setInterval(kLeaveRetryMs);
    connect(LeaveTimer, &QTimer::timeout, this,
            [this] { Guarded(this, [this] { LeaveWhenWorkerEnded(pendingResult_); }); });

    session_.SetEndListener(this);
    // A log-off or shut-down (or a signal, app/QuitOnSignal.h) while the update runs cancels it
    // as "Cancel" does: nothing more is sent and the port is closed before the program ends.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { reject(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { reject(); });
}

void UpdateDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (startRequested_) return;
    startRequested_ = true;
    // Started from the event loop, once the dialog is up: a box about the port shows over it.
    QTimer::singleShot(0, this, [this] { Guarded(this, [this] { StartUpdate(); }); });
}

void UpdateDialog::keyPressEvent(QKeyEvent *event) {
    // Escape would reject the dialog: a key slip must not leave the scanner half written.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) return;
    QDialog::keyPressEvent(event);
}

void UpdateDialog::closeEvent(QCloseEvent *event) {
    // A window manager may still offer to close (Alt+F4): not while the worker runs.
    if (session_.WorkerRunning()) return event->ignore();
    QDialog::closeEvent(event);
}

void UpdateDialog::StartUpdate() {
    if (closing_) return;
    update::UpdateRequest request;
    request.firmwarePath = EncodedPath(FirmwarePath);
    request.modelName = ModelName.toStdString();
    request.portNo = PortNo;
    request.bitRate = [&state = state_] { return state.BitRate.load(); };
    try {
        session_.StartUpdate(request);
    } catch (const comm::ECommError &e) {
        // The component's message, and what the user can do about it on this system.
        ShowExceptionBox(this, QString::fromStdString(e.MessageWithHint()));
    }
}

void UpdateDialog::Button1Click() {
    reject();
}

void UpdateDialog::Timer1Timer() {
    Label1->setVisible(!Label1->isVisibleTo(Panel1));
}

void UpdateDialog::Timer2Timer() {
    accept();
}

void UpdateDialog::done(int result) {
    if (LeaveTimer->isActive()) return; // already waiting for the worker to leave
    closing_ = true;
    Timer2->stop();
    pendingResult_ = result;
    // Stops a running worker (nothing is sent to the scanner); one that has ended is only joined.
    if (!session_.Cancel(kLeaveWaitMs)) {
        Button1->setEnabled(false);
        LeaveTimer->start();
        return;
    }
    LeaveWhenWorkerEnded(result);
}

void UpdateDialog::LeaveWhenWorkerEnded(int result) {
    if (!session_.Cancel(0)) return;
    LeaveTimer->stop();
    Timer1->stop();
    QDialog::done(result);
}

void UpdateDialog::SetProgressRange(int minimum, int maximum) {
    ProgressBar1->setRange(minimum, maximum);
    phaseStart_ = clock_.now_ms();
    ShowStatus();
}

// The session hands over at most about 20 positions a second: the status line follows each.
void UpdateDialog::SetProgressPosition(int position) {
    ProgressBar1->setValue(position);
    ShowStatus();
}

void UpdateDialog::ShowStatus() {
    const std::uint32_t now = clock_.now_ms();
    const double elapsed = (now - phaseStart_) / 1000.0;
    const auto f = progress_.At(ProgressBar1->value(), ProgressBar1->maximum(), elapsed, inFlight_);
    QString text = QStringLiteral("%1%").arg(f.percent);
    if (f.bytesPerSecond > 0) text += QStringLiteral("   %1 B/s").arg(qRound64(f.bytesPerSecond));
    if (f.secondsLeft >= 0)
        text += QStringLiteral("   %1 left")
                    .arg(QString::fromStdString(update::MinutesSeconds(f.secondsLeft)));
    StatusLine->setText(text);
}

void UpdateDialog::SetBlinkTimer(bool enabled) {
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

void UpdateDialog::HideLabel1() {
    Label1->hide();
}

void UpdateDialog::Beep() {
    QApplication::beep();
}

void UpdateDialog::ArmCloseTimer() {
    if (!closing_) Timer2->start();
}

void UpdateDialog::ShowErrorBox(const std::string &text) {
    ShowBox(this, BoxType::Error, BoxButtons::Ok, QString::fromStdString(text));
}

void UpdateDialog::ShowInfoBox(const std::string &text) {
    ShowBox(this, BoxType::Information, BoxButtons::Ok, QString::fromStdString(text));
}

} // namespace ktr::app
