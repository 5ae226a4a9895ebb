#pragma once
// The few layout helpers every window uses: fonts given in pixels, as the windows were drawn,
// labels placed by their top-left corner, and a fixed client area.
#include <optional>

#include <QFont>
#include <QLabel>
#include <QSize>
#include <QWidget>

namespace ktr::app {

inline QFont ArialPx(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A label named `name` with its top-left corner at `at`, as large as its text, in `font` when
// given (else in its parent's).
inline QLabel *AddLabel(QWidget *parent, const char *name, const QString &text, QPoint at,
                        std::optional<QFont> font = std::nullopt) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (font) label->setFont(*font);
    label->adjustSize();
    label->move(at);
    return label;
}

// Fixes a window's client area (its content, without the frame and title bar).
inline void SetFixedClientSize(QWidget *window, QSize size) {
    window->setFixedSize(size);
}

} // namespace ktr::app
