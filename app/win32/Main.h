#pragma once
// The main window: the shared state, the menu, the toolbar (ToolBar.h), the file box and the splash
// panel, a Win32 view over MainPresenter, which holds the rules (the guided sequence among them).
// It shows what the presenter says and forwards what the user did.
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainPresenter.h"
#include "app/MainState.h"
#include "app/MainView.h"
#include "app/win32/SessionEnd.h"
#include "app/win32/ToolBar.h"
#include "base/win32/Dpi.h"

namespace ktr::app::win32 {

class TAboutBox;
class DropTargetRegistration;

class TMainForm final : private MainView {
public:
    // `arguments`: the command line after the program's name (UTF-8).
    explicit TMainForm(std::vector<std::string> arguments);
    ~TMainForm() override;
    TMainForm(const TMainForm &) = delete;
    TMainForm &operator=(const TMainForm &) = delete;

    // Makes the window (hidden) and its presenter; throws std::runtime_error when the system
    // made no window.
    void Create();
    void Show(int showCommand);
    // The window's share of the message loop: accelerators and dialog keys (Tab). True when the
    // message was used up.
    bool PreTranslateMessage(MSG &message);

    MainState &State() { return state_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs a presenter's handler; an exception escaping it goes to the exception box.
    void Run(void (MainPresenter::*handler)());
    void OnCommand(int id, int code);
    void TakeDrops();
    void OnDropFiles(HDROP drop);
    void OnPaint();
    LRESULT OnControlColour(HDC dc, HWND control);
    void FormDestroy();
    // The file-open dialog's folder into the settings file, at a close and at the session's end.
    void WriteSettings();

    void BuildControls();
    void Layout(UINT dpi);
    void SetIcons(UINT dpi);
    void SetClientSize(int width, int height, UINT dpi);
    HWND Item(int id) const;

    // MainView.
    void ShowGuidedMode() override;
    void SetStartEnabled(bool enabled) override;
    std::string FileBoxText() const override;
    void SetFileBoxText(const std::string &text) override;
    void StartStepTimer() override;
    void StopStepTimer() override;
    BoxAnswer ShowBox(BoxType type, BoxButtons buttons, const std::string &text) override;
    std::optional<std::string> OpenFile(const OpenFileRequest &request) override;
    bool RunComPortDialog() override;
    void RunUpdateDialog(update::Family family) override;
    void ShowAboutBox() override;
    void OpenUrl(const std::string &url) override;
    void CloseWindow() override;

    std::vector<std::string> arguments_;
    std::string settingsPath_;
    MainState state_;
    SessionEndGuard sessionEnd_{state_};
    std::unique_ptr<MainPresenter> presenter_;
    std::unique_ptr<TAboutBox> aboutBox_;
    std::unique_ptr<DropTargetRegistration> dropTarget_;

    HWND window_ = nullptr;
    ToolBar toolBar_;
    HWND panel2_ = nullptr;
    HWND focus_ = nullptr; // the control with the keyboard when the window was left
    HACCEL accelerators_ = nullptr;
    HICON smallIcon_ = nullptr, bigIcon_ = nullptr;
    bool guided_ = false;
    Font linkFont_, fileFont_, nameFont_, subtitleFont_, copyrightFont_;
};

} // namespace ktr::app::win32
