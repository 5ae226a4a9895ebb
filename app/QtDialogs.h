#pragma once
// The Qt side of the Dialogs seam: QMessageBox, QFileDialog and QDesktopServices.
#include "app/Dialogs.h"

namespace ktr::app {

class QtDialogs final : public Dialogs {
public:
    BoxAnswer Message(QWidget *parent, const BoxRequest &box) override;
    std::optional<QString> OpenFile(QWidget *parent, const OpenFileRequest &request) override;
    void OpenUrl(const QUrl &url) override;
};

} // namespace ktr::app
