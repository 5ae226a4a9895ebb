#pragma once
// The forms' tables (app/FormLayout.h) in Qt's terms: their pixels are Qt's logical pixels, which
// Qt scales by the screen's pixel density itself. And labels placed by their top-left corner.
#include <optional>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "app/FormLayout.h"

namespace ktr::app {

inline QFont QFontOf(const FormFont &font) {
    QFont qfont(QString::fromLatin1(font.face));
    qfont.setPixelSize(font.pixels);
    qfont.setBold(font.bold);
    qfont.setUnderline(font.underline);
    return qfont;
}

inline QColor QColorOf(Rgb rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

inline QRect QRectOf(const Box96 &box) {
    return {box.x, box.y, box.width, box.height};
}

inline QPoint QPointOf(const Point96 &point) {
    return {point.x, point.y};
}

// A label named `name` with its top-left corner at `at`, as large as its text, in `font` when
// given (else in its parent's).
inline QLabel *AddLabel(QWidget *parent, const char *name, const QString &text, Point96 at,
                        std::optional<FormFont> font = std::nullopt) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (font) label->setFont(QFontOf(*font));
    label->adjustSize();
    label->move(QPointOf(at));
    return label;
}

// Fixes a window's client area (its content, without the frame and title bar).
inline void SetFixedClientSize(QWidget *window, int width, int height) {
    window->setFixedSize(width, height);
}

} // namespace ktr::app
