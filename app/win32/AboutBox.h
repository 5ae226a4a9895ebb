#pragma once
// The About box over AboutPresenter: made once for the run, shown modally over the main window.
#include <windows.h>

#include <memory>
#include <string>

#include "app/AboutPresenter.h"

namespace ktr::app::win32 {

class TAboutBox final : private AboutView {
public:
    explicit TAboutBox(const std::string &versionText);
    ~TAboutBox() override;

    // Throws DialogNotShown when the system cannot show it.
    void ShowModal(HWND owner);

private:
    class Dialog;

    void ShowTexts(const AboutTexts &texts) override { texts_ = texts; }
    void CloseBox() override;

    AboutTexts texts_;
    Dialog *shown_ = nullptr;
    std::unique_ptr<AboutPresenter> presenter_;
};

} // namespace ktr::app::win32
