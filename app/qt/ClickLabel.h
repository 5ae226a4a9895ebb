#pragma once
// A label (text or picture) that acts on a click and on a double-click. A double-click also
// delivers its first click, as the desktop does, and nothing more: a double-click on a label
// that acts on clicks alone acts once.
//
// MakeLink() turns it into a link: the keyboard reaches it (Tab, then Enter or Space acts as a
// click) and screen readers see a link that can be pressed.
#include <functional>

#include <QLabel>

namespace ktr::app {

class ClickLabel final : public QLabel {
    Q_OBJECT // its own class name, which the accessibility factories are asked about first
        public : using QLabel::QLabel;
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

    void MakeLink();
    bool IsLink() const { return link_; }
    void Click() {
        if (onClick) onClick();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool link_ = false;
};

} // namespace ktr::app
