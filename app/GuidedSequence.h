#pragma once
// The guided sequence, guided mode's whole run: Timer1's steps lead an owner from the welcome box
// through the firmware file, the boot-mode instructions, the COM port and a confirmation to the
// update, and the program ends after it. Every Cancel ends it at once. The steps press the main
// window's own buttons (GuidedActions), which tell the sequence how their dialogs ended.
// Standard C++ only; the window is a MainView.
#include <string>

#include "app/MainState.h"
#include "app/MainView.h"
#include "update/Routing.h"

namespace ktr::app {

// The main window's handlers that the steps run, as the menu and the toolbar run them.
class GuidedActions {
public:
    virtual void Open1Click() = 0;
    virtual void Comm2Click() = 0;
    virtual void Send1Click() = 0;
    virtual void Exit1Click() = 0;
    virtual bool StartEnabled() const = 0;

protected:
    ~GuidedActions() = default;
};

class GuidedSequence {
public:
    // Each step runs this long after it was scheduled, from the window's event loop.
    static constexpr int kStepMs = 50;

    GuidedSequence(MainView &view, MainState &state, GuidedActions &actions);

    // The window has turned guided: the welcome box comes first.
    void Begin() { Schedule(1); }
    void Timer1Timer();

    // What the handlers report in guided mode. A file was chosen that routes to `route`: its
    // instructions are shown, and only OK goes on.
    void FileChosen(const update::Route &route);
    void FileDialogCancelled();
    void ComPortDialogClosed(bool ok);
    void UpdateDialogClosed() { Schedule(4); }

private:
    void Schedule(int step);
    void End();

    MainView &view_;
    MainState &state_;
    GuidedActions &actions_;
};

} // namespace ktr::app
