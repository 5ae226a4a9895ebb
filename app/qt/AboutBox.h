#pragma once
// The About box, a Qt view over AboutPresenter: program picture, version, copyright notice, OK.
#include <memory>

#include <QDialog>

#include "app/AboutPresenter.h"

class QLabel;

namespace ktr::app {

class TAboutBox final : public QDialog, private AboutView {
public:
    TAboutBox(const std::string &versionText, QWidget *parent);

    void OKButtonClick() { presenter_->OKButtonClick(); }

private:
    void ShowTexts(const AboutTexts &texts) override;
    void CloseBox() override { accept(); }

    QLabel *Version;
    QLabel *Label1;
    QLabel *Comments;
    std::unique_ptr<AboutPresenter> presenter_;
};

} // namespace ktr::app
