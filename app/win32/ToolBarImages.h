#pragma once
// The toolbar's images (app/ToolBarShapes.h) drawn with GDI+ at the size they are shown at, so
// that they are sharp at every DPI.
#include <windows.h>

#include <commctrl.h>

#include <span>

#include "app/ToolBarShapes.h"

namespace ktr::app::win32 {

// A list of the images in ToolBarImage's order, `size` pixels square; the caller destroys it.
HIMAGELIST CreateToolBarImages(int size);

// `shapes` drawn on a transparent square of `size` pixels; the caller destroys it.
HICON DrawToolBarShapes(std::span<const ToolBarShape> shapes, int size);

} // namespace ktr::app::win32
