#pragma once
// The toolbar's images, drawn at the size they are shown at, so they are sharp at every DPI.
#include <windows.h>

#include <commctrl.h>

namespace ktr::app::win32 {

// In this order in the image list.
enum ToolBarImage { kOpenImage, kStartImage, kComPortImage, kExitImage, kToolBarImageCount };

// A list of the images, `size` pixels square; the caller destroys it.
HIMAGELIST CreateToolBarImages(int size);

} // namespace ktr::app::win32
