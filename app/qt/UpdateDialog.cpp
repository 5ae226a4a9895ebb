/*
 * Builds the update dialog's widgets and timers and turns Qt events into calls on the presenter,
 * which the UpdateController owns along with the worker. The constructor supplies a launcher entry
 * and the system's clock where the options leave them empty, then FormCreate lays out the
 * fixed-size panel and wires the timers and session signals. Showing the dialog posts StartUpdate
 * to the next event-loop turn. Cancel, Escape and the window's close all reach done, which only
 * asks the presenter, and the presenter later calls Finish to really close. Between these, the
 * presenter drives the widgets through the UpdateDialogView overrides.
 */
#include "app/qt/UpdateDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/Texts.h"
#include "app/UpdateDialogLayout.h"
#include "app/qt/ComPortForm.h"
#include "app/qt/Dialogs.h"
#include "app/qt/ExceptionBox.h"
#include "app/qt/LauncherEntry.h"
#include "app/qt/Placement.h"
#include "app/qt/QtText.h"
#include "app/qt/SessionManagerQuery.h"
#include "app/qt/WidgetStyle.h"

namespace ktr::app {

// launcherEntry_ is made only when the options bring no TaskProgressView, and the controller gets
// whichever one exists. So launcherEntry_ must be declared before update_, or the controller would
// be handed a null entry.
UpdateDialog::UpdateDialog(update::Family family, MainState &state, QWidget *centreOn,
                           UpdateDialogOptions options)
    : QDialog(centreOn), family_(family),
      launcherEntry_(options.taskProgress ? nullptr : std::make_unique<LauncherEntry>()),
      alert_(std::move(options.alert)),
      update_(*this, family, state, dispatcher_, options.clock ? *options.clock : SystemClock(),
              {.makePort = std::move(options.makePort),
               .makeHold = {},
               .recordPlace = {update::RecordsFolder(), SystemPortDetails},
               .taskProgress = options.taskProgress ? options.taskProgress : launcherEntry_.get(),
               .attention = this,
               .endListener = this}) {
    // Runs after update_ is built, so the presenter_ reference that the connections capture is
    // already bound.
    FormCreate();
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::FormCreate() {
    // The object name is "Form" followed by the family's name, one per family.
    setObjectName(QStringLiteral("Form") + QLatin1String(update::FamilyName(family_)));
    const UpdateDialogLook look = UpdatePresenter::LookOf(family_);
    // CustomizeWindowHint drops the default decorations, so the frame shows only the hints listed
    // here and those the family's look adds below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    if (look.maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    if (look.closeButton) flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(QString::fromStdString(ApplicationTitle()));
    CentreOnParentWhenShown(this);
    using namespace update_dialog_layout;
    setFont(QFontOf(kFont));
    SetFixedClientSize(this, kClientWidth, kClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(QRectOf(kPanel1));
    // Label1 starts hidden and only Timer1Timer makes it appear, by toggling it on every blink
    // tick.
    Label1 = AddLabel(Panel1, "Label1", FromStd(text::kUpdating), kLabel1);
    Label1->hide();
    Label2 = AddLabel(Panel1, "Label2", FromStd(text::kAdaptorWarning), kLabel2);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(QRectOf(kProgressBar1));
    // This range holds until the presenter sets its own through SetProgressRange.
    ProgressBar1->setRange(0, kProgressMaximum);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(FromStd(text::kProgressName));
    StatusLine = new QLabel(Panel1);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFont(QFontOf(kStatusFont));
    StatusLine->setAlignment(Qt::AlignCenter);
    StatusLine->setGeometry(QRectOf(kStatusLine));

    Button1 = new QPushButton(FromStd(text::kCancel), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(QRectOf(kButton1));
    // Only families whose look sets keysCancel let Enter press Cancel while it has focus.
    Button1->setAutoDefault(UpdatePresenter::LookOf(family_).keysCancel); // Enter

    // Cancel rejects: closing stops the worker first.
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded(this, [this] { reject(); }); });

    // Timer1 repeats for the blink, Timer2 fires once to close after kCloseMs, and LeaveTimer
    // repeats until the presenter stops it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(UpdatePresenter::kBlinkMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(UpdatePresenter::kCloseMs);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this,
            [this] { Guarded(this, [this] { presenter_.Timer2Timer(); }); });
    LeaveTimer = new QTimer(this);
    LeaveTimer->setObjectName(QStringLiteral("LeaveTimer"));
    LeaveTimer->setInterval(UpdatePresenter::kLeaveRetryMs);
    connect(LeaveTimer, &QTimer::timeout, this,
            [this] { Guarded(this, [this] { presenter_.LeaveTimerTimer(); }); });

    // The manager is valid only while the signal is delivered: answered at once.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &manager) {
            // The query must be answered inside this call, which the direct connection guarantees,
            // since the manager is gone once the signal returns.
            SessionManagerQuery query(manager);
            SessionEndAsked(query);
        },
        Qt::DirectConnection);
    // The program is made to quit: the log-off went ahead, or a signal (app/qt/QuitOnSignal.h).
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { Guarded(this, [this] { presenter_.SessionEnding(); }); });
}

void UpdateDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The presenter decides whether this show starts the update. The zero-delay timer lets the
    // window appear before the start runs.
    if (!presenter_.Shown()) return;
    QTimer::singleShot(0, this, [this] { Guarded(this, [this] { presenter_.StartUpdate(); }); });
}

void UpdateDialog::keyPressEvent(QKeyEvent *event) {
    // Escape would reject the dialog (Enter does nothing: Cancel is no default button).
    const bool escape = event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel);
    // Escape is swallowed unless the family's look lets keys cancel. Otherwise QDialog turns it
    // into reject, which then reaches done.
    if (escape && !UpdatePresenter::LookOf(family_).keysCancel) return;
    QDialog::keyPressEvent(event);
}

void UpdateDialog::closeEvent(QCloseEvent *event) {
    // A window manager may still offer to close (Alt+F4).
    if (!presenter_.MayClose()) return event->ignore();
    QDialog::closeEvent(event);
}

void UpdateDialog::Timer1Timer() {
    // isVisibleTo reads Label1's own visibility flag relative to the panel, so the toggle keeps
    // alternating even while the dialog is minimized or hidden.
    Label1->setVisible(!Label1->isVisibleTo(Panel1));
}

void UpdateDialog::done(int result) {
    // Closes nothing itself. The presenter may stop and wait for the worker first, and it then
    // calls Finish.
    presenter_.CloseRequested(result == QDialog::Accepted);
}

void UpdateDialog::Finish(bool accepted) {
    // Calls the base done directly, because calling done here would land in the override and ask
    // the presenter again.
    QDialog::done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void UpdateDialog::SetProgressRange(int minimum, int maximum) {
    ProgressBar1->setRange(minimum, maximum);
}

void UpdateDialog::SetProgressPosition(int position) {
    ProgressBar1->setValue(position);
}

void UpdateDialog::SetStatusText(const std::string &text) {
    StatusLine->setText(FromStd(text));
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

void UpdateDialog::StartCloseTimer() {
    Timer2->start();
}

void UpdateDialog::StopCloseTimer() {
    Timer2->stop();
}

void UpdateDialog::StartLeaveTimer() {
    LeaveTimer->start();
}

void UpdateDialog::StopLeaveTimer() {
    LeaveTimer->stop();
}

void UpdateDialog::DisableCancel() {
    Button1->setEnabled(false);
}

void UpdateDialog::ShowBox(BoxType type, const std::string &text) {
    app::ShowBox(this, type, BoxButtons::Ok, FromStd(text));
}

// Any window of the program: a box of its own over the dialog counts as much as the dialog.
bool UpdateDialog::ProgramActive() const {
    // activeWindow is non-null whenever any window of this program has focus, including a message
    // box opened over the dialog.
    return QApplication::activeWindow() != nullptr;
}

void UpdateDialog::RequestAttention() {
    // A timeout of 0 keeps QApplication::alert going until the window is activated.
    if (alert_)
        alert_(this);
    else
        QApplication::alert(this, 0);
}

} // namespace ktr::app
