#pragma once
// The structure window of TZuDbf as a Win32 modal window, shaped like the Qt one: a client area
// of 440 x 360 pixels at 96 DPI (scaled to its monitor's DPI), the listing in a read-only memo in
// a fixed-pitch font, and "&OK" (60 x 25) centred on a 30-pixel strip at the bottom.
#include <windows.h>

#include <string>
#include <vector>

#include "base/win32/Dpi.h"
#include "base/win32/ModalDialog.h"

namespace ktr::components::win32 {

class TDispStruForm final : private ModalDialog {
public:
    // Control ids: the memo, and the OK button with the id the dialog manager gives Enter.
    static constexpr int kMemo1 = 100;
    static constexpr int kButton1 = IDOK;

    explicit TDispStruForm(std::vector<std::string> lines);
    TDispStruForm(const TDispStruForm &) = delete;
    TDispStruForm &operator=(const TDispStruForm &) = delete;

    // Shows the window over `owner` (disabled meanwhile) until it is closed: IDOK for OK and
    // Enter, IDCANCEL for Escape and the close button; -1 when the window could not be made.
    INT_PTR ShowModal(HWND owner = nullptr);

private:
    void Create() override;
    void Layout(UINT dpi) override;
    void Started() override;
    void OnCommand(int id, int code) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

    std::vector<std::string> lines_;
    // Outlive the controls that show them: the dialog is gone when ShowModal returns.
    Font memoFont_, buttonFont_;
};

} // namespace ktr::components::win32
