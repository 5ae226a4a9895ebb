#pragma once
// The few layout helpers every window uses: fonts given in pixels, as the windows were drawn, and
// a fixed client area.
#include <QFont>
#include <QSize>
#include <QWidget>

namespace ktr::app {

inline QFont ArialPx(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Fixes a window's client area (its content, without the frame and title bar).
inline void SetFixedClientSize(QWidget *window, QSize size) {
    window->setFixedSize(size);
}

} // namespace ktr::app
