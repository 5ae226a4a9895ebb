#pragma once
// The toolbar's images, drawn as shapes at whatever size and pixel density they are shown, so
// that they stay sharp at double scale (the style's bitmaps are 16 or 32 pixels and blur when
// enlarged).
#include <QIcon>

namespace ktr::app {

enum class ToolBarImage { Open, Start, ComPort, Exit };

QIcon ToolBarIcon(ToolBarImage image);

} // namespace ktr::app
