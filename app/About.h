#pragma once
// The About box: program picture, "KTR_LDR Ver." and the version, the copyright notice, OK.
#include <QDialog>

class QLabel;

namespace ktr::app {

class TAboutBox final : public QDialog {
public:
    TAboutBox(const QString &versionText, QWidget *parent);

    void OKButtonClick() { accept(); }

private:
    QLabel *Version;
};

// The maker's copyright notice, shown in the main window and the About box.
QString CopyrightNotice();

} // namespace ktr::app
