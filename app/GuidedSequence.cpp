/*
 * Runs guided mode as a small state machine: Schedule stores the next step in MainState and starts
 * the view's step timer, and Timer1Timer stops that timer and runs the stored step. Steps press
 * the window's handlers, whose dialogs report back through FileChosen, ComPortDialogClosed and
 * UpdateDialogClosed, which schedule the following step; every other answer closes the window or
 * ends the program.
 */
#include "app/GuidedSequence.h"

#include "app/Texts.h"

namespace ktr::app {
namespace {

const std::string kConfirmText = "Press \"OK\" to start updating.";

std::string WelcomeText(const std::string &versionText) {
    return text::kCaption + versionText +
           "\n\n  Press \"OK\" and select the Scanner firmware file (*.scn) .";
}

} // namespace

GuidedSequence::GuidedSequence(MainView &view, MainState &state, GuidedActions &actions)
    : view_(view), state_(state), actions_(actions) {}

void GuidedSequence::Schedule(int step) {
    state_.Step = step;
    view_.StartStepTimer();
}

// Closing the main window ends the program.
void GuidedSequence::End() {
    actions_.Exit1Click();
}

void GuidedSequence::Timer1Timer() {
    view_.StopStepTimer();
    // A step outside 1 to 4 does nothing, and the timer stays stopped until something schedules
    // again.
    switch (state_.Step) {
    case 1:
        if (view_.ShowBox(BoxType::Custom, BoxButtons::OkCancel, WelcomeText(state_.VersionText)) ==
            BoxAnswer::Ok)
            actions_.Open1Click();
        else
            End();
        break;
    case 2:
        actions_.Comm2Click();
        break;
    case 3:
        if (view_.ShowBox(BoxType::Information, BoxButtons::OkCancel, kConfirmText) !=
            BoxAnswer::Ok)
            End();
        else if (actions_.StartEnabled()) // as the Start button: nothing while it is disabled
            actions_.Send1Click();
        break;
    case 4:
        End();
        break;
    default:
        break;
    }
}

void GuidedSequence::FileChosen(const update::Route &route) {
    const std::string instructions =
        update::InstructionText(route.instruction) + update::WarningText();
    // Any answer but OK, closing the box included, closes the window instead of going on to the
    // COM port step.
    if (view_.ShowBox(BoxType::Information, BoxButtons::Ok, instructions) == BoxAnswer::Ok)
        Schedule(2);
    else
        view_.CloseWindow();
}

void GuidedSequence::FileDialogCancelled() {
    view_.CloseWindow();
}

void GuidedSequence::ComPortDialogClosed(bool ok) {
    if (ok)
        Schedule(3);
    else
        view_.CloseWindow();
}

} // namespace ktr::app
