#include "app/qt/ClickLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace ktr::app {
namespace {

// What a screen reader sees of a link label: a link named by its text, with a press action.
class LinkAccessible final : public QAccessibleWidget {
public:
    explicit LinkAccessible(ClickLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action == pressAction())
            Label()->Click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ClickLabel *Label() const { return static_cast<ClickLabel *>(widget()); }
};

QAccessibleInterface *LinkFactory(const QString &, QObject *object) {
    auto *label = dynamic_cast<ClickLabel *>(object);
    return label && label->IsLink() ? new LinkAccessible(label) : nullptr;
}

} // namespace

void ClickLabel::MakeLink() {
    static const bool installed = (QAccessible::installFactory(LinkFactory), true);
    (void)installed;
    link_ = true;
    setFocusPolicy(Qt::TabFocus); // a click opens the page without leaving a focus frame
}

void ClickLabel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) Click();
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *event) {
    // Not passed on: QWidget's default would deliver the second click as another press.
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
}

void ClickLabel::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (link_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space))
        return Click();
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent *event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // The keyboard's place, as a push button shows it.
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

} // namespace ktr::app
