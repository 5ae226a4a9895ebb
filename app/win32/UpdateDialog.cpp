/*
 * Runs the update as a modal Win32 dialog that passes its events to the UpdatePresenter and
 * carries out the presenter's view calls. Run makes the taskbar view and shows the dialog, and
 * Create adds the controls. Layout sets the fonts and places the controls for a DPI. The first
 * showing posts kStartUpdate, so the update starts from the dialog's own message loop. The
 * presenter starts and stops three timers, for the blink, the close and the leave retry, and
 * WM_DESTROY kills all three. Each view call that touches a control checks Window() first, so a
 * call made while there is no window does nothing.
 */
#include "app/win32/UpdateDialog.h"

#include <commctrl.h>

#include <exception>

#include "app/Texts.h"
#include "app/UpdateDialogLayout.h"
#include "app/win32/Accessible.h"
#include "app/win32/Box.h"
#include "app/win32/DialogIds.h"
#include "app/win32/PortDetails.h"
#include "app/win32/WideText.h"
#include "app/win32/WidgetStyle.h"
#include "base/win32/ModalDialog.h"
#include "base/win32/Placement.h"

namespace ktr::app::win32 {
namespace {

using namespace update_dialog_layout;

// One id per timer, so each can be set and killed alone.
constexpr UINT_PTR kTimer1 = 1;     // blink
constexpr UINT_PTR kTimer2 = 2;     // close
constexpr UINT_PTR kLeaveTimer = 3; // retries closing while a cancelled worker has not left yet
// Starts the update once the dialog shows, from its own message loop.
constexpr UINT kStartUpdate = WM_APP + 1;

} // namespace

// The session-end guard reads the same state; the controller is built after the dispatcher it
// posts through, and its records go to the records folder with the system's port details.
UpdateDialog::UpdateDialog(update::Family family, MainState &state, comm::PortFactory makePort)
    : family_(family), sessionEnd_(state),
      update_(*this, family, state, dispatcher_, SystemClock(),
              {.makePort = std::move(makePort),
               .makeHold = {},
               .recordPlace = {update::RecordsFolder(), SystemPortDetails}}) {}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::Run(HWND owner) {
    // Minimize is always offered; maximize only when the family's look asks for it.
    DWORD border = WS_MINIMIZEBOX;
    if (UpdatePresenter::LookOf(family_).maximizeBox) border |= WS_MAXIMIZEBOX;
    // The button is the root owner's, since the owned dialog has none of its own; it is made
    // before the dialog runs, so the presenter has its views from the start.
    taskbar_.emplace(::GetAncestor(owner, GA_ROOTOWNER));
    // The same object serves as both the progress view and the attention view.
    presenter_.SetTaskViews(&*taskbar_, &*taskbar_);
    ModalDialog::Run(owner, Wide(ApplicationTitle()), border);
}

// Escape (IDCANCEL) and Enter do nothing, not even on the focused button (UpdateDialogLook): a
// click, or Space on the button, cancels.
void UpdateDialog::OnCommand(int id, int code) {
    // Return is read from the key's state at this moment, Escape arrives as IDCANCEL. Space on
    // Cancel gives byKey false and cancels; Enter on it gives byKey true, so it cancels only when
    // the look has keysCancel.
    const bool byKey = id == IDCANCEL || ::GetKeyState(VK_RETURN) < 0;
    const bool cancel = id == IDCANCEL || (id == kUpdateCancel && code == BN_CLICKED);
    if (cancel && (!byKey || UpdatePresenter::LookOf(family_).keysCancel))
        Guarded([this] { presenter_.CloseRequested(false); });
}

// Alt+F4 and the like: refused while the worker runs.
void UpdateDialog::OnClose() {
    // When the presenter refuses, nothing happens and the dialog stays open.
    if (presenter_.MayClose()) Guarded([this] { presenter_.CloseRequested(false); });
}

bool UpdateDialog::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR &result) {
    switch (message) {
    case WM_SHOWWINDOW:
        // Posting lets the showing finish and the message loop run before the update begins; false
        // lets the default handling go on.
        if (wParam && presenter_.Shown()) ::PostMessageW(Window(), kStartUpdate, 0, 0);
        return false;
    case kStartUpdate:
        Guarded([this] { presenter_.StartUpdate(); });
        break;
    case WM_PAINT:
        Paint();
        break;
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_QUERYENDSESSION:
        ::SetWindowLongPtrW(Window(), DWLP_MSGRESULT, sessionEnd_.Query(Window()));
        break;
    case WM_ENDSESSION:
        // The block reason goes either way; only a session that really ends (wParam nonzero)
        // cancels the update.
        sessionEnd_.Ended();
        if (wParam) Guarded([this] { presenter_.SessionEnding(); });
        break;
    case WM_ACTIVATEAPP:
        if (wParam && taskbar_) taskbar_->UserCameBack();
        return false;
    case WM_DESTROY:
        // The timers go with the window, so none fires after it.
        for (UINT_PTR id : {kTimer1, kTimer2, kLeaveTimer})
            ::KillTimer(Window(), id);
        return false;
    default:
        return false;
    }
    // Messages handled here report TRUE as the procedure's result.
    result = TRUE;
    return true;
}

void UpdateDialog::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTimer1:
        Timer1Timer();
        break;
    case kTimer2:
        ::KillTimer(Window(), kTimer2);
        Guarded([this] { presenter_.Timer2Timer(); });
        break;
    case kLeaveTimer:
        // The leave timer keeps firing, one retry per tick, until the presenter stops it.
        Guarded([this] { presenter_.LeaveTimerTimer(); });
        break;
    default:
        break;
    }
}

void UpdateDialog::Create() {
    HMENU system = ::GetSystemMenu(Window(), FALSE);
    // Taking the close item out also greys the caption's close button; the size item goes for
    // every family, since the dialog keeps a fixed size.
    if (!UpdatePresenter::LookOf(family_).closeButton) ::DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
    ::DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);

    // The progress bar's class must be registered before the bar is made.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&classes);
    // Label1 starts hidden; the blink timer shows and hides it.
    Label1 =
        AddControl(L"STATIC", Wide(text::kUpdating).c_str(), SS_LEFT | SS_NOPREFIX, kUpdateLabel1);
    ::ShowWindow(Label1, SW_HIDE);
    Label2 = AddControl(L"STATIC", Wide(text::kAdaptorWarning).c_str(), SS_LEFT | SS_NOPREFIX,
                        kUpdateLabel2);
    ProgressBar1 = AddControl(PROGRESS_CLASSW, L"", 0, kUpdateProgress);
    ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, kProgressMaximum);
    ::SendMessageW(ProgressBar1, PBM_SETSTEP, 1, 0);
    // A progress bar has no caption of its own, so screen readers are given a name.
    SetAccessibleName(ProgressBar1, Wide(text::kProgressName));
    StatusLine = AddControl(L"STATIC", L"", SS_CENTER | SS_NOPREFIX, kUpdateStatus);
    Button1 = AddControl(L"BUTTON", Wide(text::kCancel).c_str(), BS_PUSHBUTTON | WS_TABSTOP,
                         kUpdateCancel);
}

void UpdateDialog::Layout(UINT dpi) {
    dpi_ = dpi;
    // The new fonts are set on the controls before the old ones are replaced, so no control keeps
    // a deleted font.
    Font font = CreateFormFont(kFont, dpi_), statusFont = CreateFormFont(kStatusFont, dpi_);
    for (HWND control : {Label1, Label2, Button1})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    ::SendMessageW(StatusLine, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont.get()), TRUE);
    font_ = std::move(font);
    statusFont_ = std::move(statusFont);

    // The panel is drawn behind its controls, which stand on the dialog.
    const Point96 label1 = Within(kPanel1, kLabel1), label2 = Within(kPanel1, kLabel2);
    PlaceLabel(Label1, font_, Scale(label1.x, dpi_), Scale(label1.y, dpi_));
    PlaceLabel(Label2, font_, Scale(label2.x, dpi_), Scale(label2.y, dpi_));
    PlaceControl(ProgressBar1, Within(kPanel1, kProgressBar1), dpi_);
    PlaceControl(StatusLine, Within(kPanel1, kStatusLine), dpi_);
    PlaceControl(Button1, kButton1, dpi_);
    // The client area is sized last, from its size at 96 DPI.
    SizeDialog(Window(), kClientWidth, kClientHeight, dpi_, false);
    ::InvalidateRect(Window(), nullptr, TRUE);
}

// Panel1: a raised panel behind the labels and the bar.
void UpdateDialog::Paint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(Window(), &paint);
    // The panel uses the DPI of the last Layout, 96 until one has run.
    RECT panel = ScaledRect(kPanel1, dpi_);
    ::DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
    ::EndPaint(Window(), &paint);
}

void UpdateDialog::Timer1Timer() {
    ::ShowWindow(Label1, ::IsWindowVisible(Label1) ? SW_HIDE : SW_SHOWNA);
}

void UpdateDialog::SetProgressRange(int minimum, int maximum) {
    if (Window()) ::SendMessageW(ProgressBar1, PBM_SETRANGE32, minimum, maximum);
}

void UpdateDialog::SetProgressPosition(int position) {
    if (Window()) ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void UpdateDialog::SetStatusText(const std::string &text) {
    if (Window()) ::SetWindowTextW(StatusLine, Wide(text).c_str());
}

void UpdateDialog::SetBlinkTimer(bool enabled) {
    if (!Window()) return;
    if (enabled)
        ::SetTimer(Window(), kTimer1, UpdatePresenter::kBlinkMs, nullptr);
    else
        ::KillTimer(Window(), kTimer1);
}

void UpdateDialog::HideLabel1() {
    if (Window()) ::ShowWindow(Label1, SW_HIDE);
}

void UpdateDialog::Beep() {
    ::MessageBeep(MB_OK);
}

void UpdateDialog::StartCloseTimer() {
    if (Window()) ::SetTimer(Window(), kTimer2, UpdatePresenter::kCloseMs, nullptr);
}

void UpdateDialog::StopCloseTimer() {
    if (Window()) ::KillTimer(Window(), kTimer2);
}

void UpdateDialog::StartLeaveTimer() {
    if (Window()) ::SetTimer(Window(), kLeaveTimer, UpdatePresenter::kLeaveRetryMs, nullptr);
}

void UpdateDialog::StopLeaveTimer() {
    if (Window()) ::KillTimer(Window(), kLeaveTimer);
}

void UpdateDialog::DisableCancel() {
    if (Window()) ::EnableWindow(Button1, FALSE);
}

void UpdateDialog::ShowBox(BoxType type, const std::string &text) {
    // The box is modal over this dialog, with OK alone.
    win32::ShowBox(Window(), type, BoxButtons::Ok, text);
}

void UpdateDialog::Finish(bool accepted) {
    // End leaves the modal loop with IDOK when accepted and IDCANCEL otherwise, so Run returns.
    if (Window()) End(accepted ? IDOK : IDCANCEL);
}

} // namespace ktr::app::win32
