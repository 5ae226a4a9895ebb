#pragma once
// What the main window shows and runs for its presenter (MainPresenter). Each toolkit's window
// implements it and forwards the user's actions to the presenter. Texts are UTF-8.
#include <optional>
#include <string>

#include "app/Boxes.h"
#include "update/Routing.h"

namespace ktr::app {

class MainView {
public:
    virtual ~MainView() = default;

    // The guided window: the File menu alone, no toolbar, no file box, no drops.
    virtual void ShowGuidedMode() = 0;
    // Start in the Actions menu and on the toolbar.
    virtual void SetStartEnabled(bool enabled) = 0;
    // The file box. Setting a different text is a change: the view calls Edit1Change.
    virtual std::string FileBoxText() const = 0;
    virtual void SetFileBoxText(const std::string &text) = 0;
    // Timer1: a while after StartStepTimer the view calls Timer1Timer (until stopped).
    virtual void StartStepTimer() = 0;
    virtual void StopStepTimer() = 0;

    // Modal windows over the main window.
    virtual BoxAnswer ShowBox(BoxType type, BoxButtons buttons, const std::string &text) = 0;
    virtual std::optional<std::string> OpenFile(const OpenFileRequest &request) = 0;
    // The COM port dialog over the shared state: true when it was left with OK.
    virtual bool RunComPortDialog() = 0;
    // The family's update dialog, until it has closed; its port is closed when this returns.
    virtual void RunUpdateDialog(update::Family family) = 0;
    virtual void ShowAboutBox() = 0;

    virtual void OpenUrl(const std::string &url) = 0;
    // Closes the main window, which ends the program.
    virtual void CloseWindow() = 0;
};

} // namespace ktr::app
