#pragma once
// Where windows and controls go: controls made at 0, 0 and placed later, in pixels at 96 DPI
// scaled to the window's DPI (Dpi.h); client areas; windows centred on their owner or the screen.
#include <windows.h>

#include "base/Box96.h"

namespace ktr {

// A child control at 0, 0 (placed later); without a font it has the dialog's.
HWND AddControl(HWND parent, const wchar_t *className, const wchar_t *text, DWORD style, int id,
                HFONT font = nullptr, DWORD exStyle = 0);

// The box in pixels at this DPI; its edges are scaled rather than its size, so that neighbours
// still meet after rounding.
RECT ScaledRect(const Box96 &box, UINT dpi);

// Places a control at ScaledRect(box, dpi).
void PlaceControl(HWND control, const Box96 &box, UINT dpi);

// Shows the label's text in `font` and makes the label as large as that text, at (x, y) in
// pixels of the window's DPI.
void PlaceLabel(HWND label, HFONT font, int x, int y);

// Gives the window a client area of width x height pixels at this DPI.
void SetClientPixels(HWND window, int width, int height, UINT dpi);

// Gives the dialog a client area of width x height (96-DPI pixels) and, when `centre`, puts it
// at the centre of its owner (of the screen without one), kept on that monitor.
void SizeDialog(HWND dialog, int width96, int height96, UINT dpi, bool centre);

// Moves `window` so that it is centred on `on` (a screen rectangle), kept on that monitor's
// work area.
void CentreWindowOn(HWND window, const RECT &on);
// Centred on the owner's window when that is shown, else on the work area of its monitor.
void CentreOnOwner(HWND window, HWND owner);

} // namespace ktr
