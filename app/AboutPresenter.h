#pragma once
// The About box's rules: what it says (the application title as its caption, "KTR_LDR Ver." and
// the version, the copyright notice, a line on what the program is), and OK closes it. Standard
// C++ only; the box is an AboutView.
#include <string>

namespace ktr::app {

struct AboutTexts {
    std::string caption, version, copyright, comments;
};

class AboutView {
public:
    virtual ~AboutView() = default;
    virtual void ShowTexts(const AboutTexts &texts) = 0;
    virtual void CloseBox() = 0;
};

class AboutPresenter {
public:
    AboutPresenter(AboutView &view, const std::string &versionText);
    void OKButtonClick() { view_.CloseBox(); }

private:
    AboutView &view_;
};

// The maker's copyright notice, shown in the main window and the About box.
std::string CopyrightNotice();

} // namespace ktr::app
