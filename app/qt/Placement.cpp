/*
 * Centres a window's frame on a target rectangle, which is either the screen's available area or
 * the parent window's frame. It then clamps the frame so that it stays on the window's screen. A
 * dialog can be given a filter that redoes this on every Show event.
 */
#include "app/qt/Placement.h"

#include <algorithm>

#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace ktr::app {
namespace {

void CentreOn(QWidget *window, const QRect &on) {
    const QRect screen = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(on.center());
    // Clamping keeps the frame inside the screen. The max pins the frame to the left or top edge
    // when it is larger than the screen. Example: with a screen spanning 0 to 1919 and a 400-wide
    // frame centred at 1800, the left edge of 1600 is clamped to 1520.
    frame.moveLeft(std::clamp(frame.left(), screen.left(),
                              std::max(screen.left(), screen.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    window->move(frame.topLeft());
}

// Sees the show before the dialog is mapped, after Qt has placed it.
class CentreWhenShown final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show) CentreOnParent(static_cast<QWidget *>(watched));
        // Returning false lets the dialog go on to handle the Show event itself.
        return false;
    }
};

} // namespace

void CentreOnScreen(QWidget *window) {
    CentreOn(window, window->screen()->availableGeometry());
}

void CentreOnParent(QWidget *window) {
    const QWidget *parent = window->parentWidget();
    if (parent)
        CentreOn(window, parent->window()->frameGeometry());
    else
        CentreOnScreen(window);
}

void CentreOnParentWhenShown(QDialog *dialog) {
    dialog->installEventFilter(new CentreWhenShown(dialog));
}

} // namespace ktr::app
