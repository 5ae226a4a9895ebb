/*
 * Qt versions of the program's dialogs. Message builds a message box from a BoxRequest and tells
 * Escape apart from the title bar's close button. OpenFile runs a file dialog from an
 * OpenFileRequest, and OpenUrl hands a link to the desktop services.
 */
#include "app/QtDialogs.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ktr::app {
namespace {

QMessageBox::Icon IconFor(BoxType type) {
    switch (type) {
    case BoxType::Custom:
        return QMessageBox::NoIcon;
    case BoxType::Information:
        return QMessageBox::Information;
    case BoxType::Error:
    case BoxType::Exception:
        return QMessageBox::Critical;
    }
    // Reached only for a value outside the enumerators.
    return QMessageBox::NoIcon;
}

// Tells the box's close button from Escape: only the window system sends a spontaneous close.
class CloseButtonWatch final : public QObject {
public:
    bool closed = false;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Close && event->spontaneous()) closed = true;
        // Every event is passed on unchanged; the filter only watches.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

BoxAnswer QtDialogs::Message(QWidget *parent, const BoxRequest &box) {
    QMessageBox dialog(IconFor(box.type), box.title, box.text, QMessageBox::NoButton, parent);
    QPushButton *ok = dialog.addButton(QMessageBox::Ok);
    QPushButton *cancel =
        box.buttons == BoxButtons::OkCancel ? dialog.addButton(QMessageBox::Cancel) : nullptr;
    dialog.setDefaultButton(ok);
    // Escape answers Cancel when the box has one, otherwise OK.
    dialog.setEscapeButton(cancel ? cancel : ok);
    CloseButtonWatch watch;
    dialog.installEventFilter(&watch);
    dialog.exec();
    // With the close button, a single-button box answers Closed, so the caller can tell closing
    // from OK.
    if (watch.closed) return cancel ? BoxAnswer::Cancel : BoxAnswer::Closed;
    // Escape clicks the escape button, so it counts as that button's answer.
    return dialog.clickedButton() == ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

std::optional<QString> QtDialogs::OpenFile(QWidget *parent, const OpenFileRequest &request) {
    QFileDialog dialog(parent, request.title, request.initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // the named file need not exist
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // A rejected dialog, or an accepted one with nothing selected, gives no file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtDialogs::OpenUrl(const QUrl &url) {
    QDesktopServices::openUrl(url);
}

} // namespace ktr::app
