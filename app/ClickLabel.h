#pragma once
// A label (text or picture) that acts on a click and on a double-click. A double-click also
// delivers its first click, as the desktop does.
#include <functional>

#include <QLabel>
#include <QMouseEvent>

namespace ktr::app {

class ClickLabel final : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onClick) onClick();
        QLabel::mousePressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
        QLabel::mouseDoubleClickEvent(event);
    }
};

} // namespace ktr::app
