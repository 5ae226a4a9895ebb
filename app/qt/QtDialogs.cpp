#include "app/qt/QtDialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/qt/Placement.h"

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
    return QMessageBox::NoIcon;
}

// Tells the box's close button from Escape: only the window system sends a spontaneous close.
class CloseButtonWatch final : public QObject {
public:
    bool closed = false;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Close && event->spontaneous()) closed = true;
        return QObject::eventFilter(watched, event);
    }
};

// Shows the text's lines as they were broken by hand: QMessageBox re-wraps a long text at about
// 500 pixels, which breaks the instructions' lines in the middle. The box grows to the longest
// line instead; only a text wider than the screen is wrapped, at the screen's width.
class LinesAsWrittenBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // QMessageBox sizes itself on these occasions; the fit follows it each time.
    bool event(QEvent *event) override {
        const bool result = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest) Fit();
        return result;
    }
    void changeEvent(QEvent *event) override {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Fit();
    }
    void showEvent(QShowEvent *event) override {
        QMessageBox::showEvent(event);
        Fit();
        CentreOnParent(this); // placed for the size before the fit
    }

private:
    void Fit() {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || !isVisible()) return;
        const int screenWidth =
            screen()->availableGeometry().width() - (frameGeometry().width() - geometry().width());
        label->setWordWrap(false);
        layout()->activate();
        int width = layout()->totalMinimumSize().width();
        if (width > screenWidth) {
            label->setWordWrap(true);
            width = screenWidth;
        }
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(width, height);
        // Changing the wrap asked for another layout pass: this one has done it.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

} // namespace

std::unique_ptr<QDialog> MakeMessageBox(QWidget *parent, const BoxRequest &box) {
    auto dialog = std::make_unique<LinesAsWrittenBox>(IconFor(box.type), box.title, box.text,
                                                      QMessageBox::NoButton, parent);
    QPushButton *ok = dialog->addButton(QMessageBox::Ok);
    QPushButton *cancel =
        box.buttons == BoxButtons::OkCancel ? dialog->addButton(QMessageBox::Cancel) : nullptr;
    dialog->setDefaultButton(ok);
    dialog->setEscapeButton(cancel ? cancel : ok);
    // The icon says what kind of box it is; so does its name.
    if (auto *icon = dialog->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(box.title);
    return dialog;
}

BoxAnswer QtDialogs::Message(QWidget *parent, const BoxRequest &box) {
    const auto dialog = MakeMessageBox(parent, box);
    auto &messageBox = static_cast<QMessageBox &>(*dialog);
    CloseButtonWatch watch;
    dialog->installEventFilter(&watch);
    dialog->exec();
    // Escape presses the box's escape button, which is the answer Escape gives.
    BoxExit exit = BoxExit::Unanswered;
    if (watch.closed)
        exit = BoxExit::CloseButton;
    else if (messageBox.clickedButton())
        exit = messageBox.buttonRole(messageBox.clickedButton()) == QMessageBox::AcceptRole
                   ? BoxExit::OkButton
                   : BoxExit::CancelButton;
    return AnswerOf(box.buttons, exit);
}

std::optional<std::string> QtDialogs::OpenFile(QWidget *parent, const OpenFileRequest &request) {
    QFileDialog dialog(parent, QString::fromStdString(request.title),
                       QString::fromStdString(request.initialFolder));
    CentreOnParentWhenShown(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // the named file need not exist
    QStringList filters;
    for (const std::string &filter : request.filters)
        filters << QString::fromStdString(filter);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

void QtDialogs::OpenUrl(const QUrl &url) {
    QDesktopServices::openUrl(url);
}

} // namespace ktr::app
