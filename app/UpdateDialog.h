#pragma once
// The update dialog, one class for the four families (TForm410 ... in app/UpdateDialogs.h only
// name it): the progress window over an UpdateSession, which owns the port and the worker.
//
// The dialog copies the firmware file, the model name and the COM port from the main window's
// state when it is created, and starts the update when it is first shown, so the exception box
// of a port that cannot be opened appears over it. It closes itself 300 ms after the worker's
// last message box, or at once on "Cancel", which stops the worker first: the modal loop never
// ends while a worker runs. Escape does nothing, and a close request from the window manager is
// refused while the worker runs. Destroying it closes the port.
#include <QDialog>
#include <QElapsedTimer>

#include "app/MainState.h"
#include "app/QtDispatcher.h"
#include "base/Clock.h"
#include "comm/CommX.h"
#include "update/Routing.h"
#include "update/TransferProgress.h"
#include "update/UpdateSession.h"
#include "update/UpdateView.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTimer;

namespace ktr::app {

// What tests put in place of the system's parts.
struct UpdateDialogOptions {
    comm::PortFactory makePort; // empty: the system's serial ports
    Clock *clock = nullptr;     // null: the system clock (the worker's waits, the status line)
};

class UpdateDialog : public QDialog, public update::UpdateView, public update::UpdateEndListener {
    Q_OBJECT
public:
    // `state` must outlive the dialog: the family 880 worker reads its BitRate while it runs.
    UpdateDialog(update::Family family, MainState &state, QWidget *centreOn,
                 UpdateDialogOptions options = {});
    ~UpdateDialog() override;

    // How the update has ended so far (Running while the worker runs).
    update::Outcome Result() const { return session_.Result(); }

    // Every way of closing comes here: a running worker is stopped and waited for first.
    void done(int result) override;

    // UpdateView, on the GUI thread.
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressInFlight(long bytes) override { inFlight_ = bytes; }
    void SetBlinkTimer(bool enabled) override;
    void HideLabel1() override;
    void Beep() override;
    void ArmCloseTimer() override;
    void ShowErrorBox(const std::string &text) override;
    void ShowInfoBox(const std::string &text) override;
    // UpdateEndListener: the dialog itself closes by the close timer that the worker armed.
    void WorkerEnded(update::Outcome) override { emit updateEnded(); }

signals:
    // The worker has ended by itself (not after "Cancel"); Result() tells how.
    void updateEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void StartUpdate();
    void Button1Click();
    void Timer1Timer();
    void Timer2Timer();
    void LeaveWhenWorkerEnded(int result);
    void ShowStatus();

    const update::Family family_;
    MainState &state_;
    Clock &clock_;
    // Copies made at creation.
    QString FirmwarePath;
    QString ModelName;
    int PortNo = 0;

    long inFlight_ = 0; // bytes before the bar's position not yet on the line
    const update::TransferProgress progress_;
    QtDispatcher dispatcher_;
    update::UpdateSession session_; // after the dispatcher: its worker posts to it until joined

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *StatusLine = nullptr;
    QPushButton *Button1 = nullptr;
    QTimer *Timer1 = nullptr;     // blink
    QTimer *Timer2 = nullptr;     // close
    QTimer *LeaveTimer = nullptr; // retries closing while a cancelled worker has not left yet

    bool startRequested_ = false;
    bool closing_ = false;
    int pendingResult_ = QDialog::Rejected;
    std::uint32_t phaseStart_ = 0; // clock ms when the data phase began
};

} // namespace ktr::app
