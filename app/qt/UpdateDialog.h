#pragma once
// The update dialog, one class for the four families (TForm410 ... in app/qt/UpdateDialogs.h only
// name it): a Qt view over an UpdateController, whose presenter holds the start, the cancel and
// close protocol and the status line, and whose session owns the port and the worker.
//
// It shows the bar, the blinking label, the status line and Cancel, and forwards Cancel, its
// timers and every way of closing to the presenter. Escape does nothing. Destroying it closes
// the port. The update's progress also shows on the program's launcher entry, and at the end the
// dialog asks for attention while the program is in the background.
#include <QDialog>

#include <functional>
#include <memory>

#include "app/MainState.h"
#include "app/TaskSignals.h"
#include "app/UpdateController.h"
#include "app/qt/QtDispatcher.h"
#include "base/Clock.h"
#include "comm/CommX.h"
#include "update/Routing.h"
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
    // Null: the launcher entry on the session bus. It must outlive the dialog.
    TaskProgressView *taskProgress = nullptr;
    // Asks for attention for the dialog's window. Empty: QApplication::alert until the window is
    // active again.
    std::function<void(QWidget *)> alert = nullptr;
};

class UpdateDialog : public QDialog,
                     private UpdateDialogView,
                     private AttentionView,
                     public update::UpdateEndListener {
    Q_OBJECT
public:
    // `state` must outlive the dialog: the family 880 worker reads its BitRate while it runs.
    UpdateDialog(update::Family family, MainState &state, QWidget *centreOn,
                 UpdateDialogOptions options = {});
    ~UpdateDialog() override;

    // How the update has ended so far (Running while the worker runs).
    update::Outcome Result() const { return update_.Result(); }

    // Every way of closing comes here: a running worker is stopped and waited for first.
    void done(int result) override;

    // The presenter, which the session tells what to show (tests tell it directly).
    UpdatePresenter &Presenter() { return presenter_; }
    // A log-off or shut-down asks first (commitDataRequest, through a SessionManagerQuery):
    // refused while the update runs, where the session manager lets the program refuse.
    void SessionEndAsked(SessionEndQuery &query) { presenter_.SessionEndAsked(query); }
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
    void Timer1Timer();

    // UpdateDialogView.
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetStatusText(const std::string &text) override;
    void SetBlinkTimer(bool enabled) override;
    void HideLabel1() override;
    void Beep() override;
    void StartCloseTimer() override;
    void StopCloseTimer() override;
    void StartLeaveTimer() override;
    void StopLeaveTimer() override;
    void DisableCancel() override;
    void ShowBox(BoxType type, const std::string &text) override;
    void Finish(bool accepted) override;

    // AttentionView.
    bool ProgramActive() const override;
    void RequestAttention() override;

    const update::Family family_;
    std::unique_ptr<TaskProgressView> launcherEntry_; // before the presenter, which tells it
    std::function<void(QWidget *)> alert_;
    QtDispatcher dispatcher_;
    UpdateController update_; // after the dispatcher: its worker posts to it until joined
    UpdatePresenter &presenter_ = update_.Presenter();

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *StatusLine = nullptr;
    QPushButton *Button1 = nullptr;
    QTimer *Timer1 = nullptr;     // blink
    QTimer *Timer2 = nullptr;     // close
    QTimer *LeaveTimer = nullptr; // retries closing while a cancelled worker has not left yet
};

} // namespace ktr::app
