#pragma once
// The Qt side of the Dialogs seam: QMessageBox, QFileDialog and QDesktopServices.
#include <memory>

#include "app/qt/Dialogs.h"

class QDialog;

namespace ktr::app {

class QtDialogs final : public Dialogs {
public:
    BoxAnswer Message(QWidget *parent, const BoxRequest &box) override;
    std::optional<std::string> OpenFile(QWidget *parent, const OpenFileRequest &request) override;
    void OpenUrl(const QUrl &url) override;
};

// The box that Message runs, before it is shown (tests and screenshots look at it).
std::unique_ptr<QDialog> MakeMessageBox(QWidget *parent, const BoxRequest &box);

} // namespace ktr::app
