#pragma once
// The toolbar's images (app/ToolBarShapes.h) drawn with QPainter at whatever size and pixel
// density they are shown, so that they stay sharp at double scale (the style's bitmaps are 16 or
// 32 pixels and blur when enlarged).
#include <QIcon>
#include <QPainter>

#include <span>

#include "app/ToolBarShapes.h"

namespace ktr::app {

QIcon ToolBarIcon(ToolBarImage image);

// Draws `shapes`, their grid scaled to `size` at the painter's origin.
void PaintToolBarShapes(QPainter &painter, std::span<const ToolBarShape> shapes, QSizeF size);

} // namespace ktr::app
