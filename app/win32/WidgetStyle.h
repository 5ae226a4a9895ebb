#pragma once
// The forms' tables (app/FormLayout.h) in Win32's terms: their pixels are at 96 DPI, scaled here
// to the window's DPI (base/win32/Dpi.h, base/win32/Placement.h do the placing).
#include <windows.h>

#include "app/FormLayout.h"
#include "base/win32/Dpi.h"
#include "base/win32/WideText.h"

namespace ktr::app::win32 {

inline Font CreateFormFont(const FormFont &font, UINT dpi) {
    return CreatePixelFont(Wide(font.face).c_str(), font.pixels, dpi, font.bold, font.underline);
}

inline COLORREF ColorRefOf(Rgb rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace ktr::app::win32
