#pragma once
// What the program's dialogs built in code share: a modal dialog without controls from an
// in-memory template (the dialog adds its own controls when it starts), and controls and client
// areas given in pixels at 96 DPI, scaled to the window's DPI (app/win32/Dpi.h).
#include <windows.h>

#include "app/win32/Dpi.h"

namespace ktr::app::win32 {

// A rectangle in pixels at 96 DPI.
struct Box96 {
    int x, y, width, height;
};

// Runs a modal dialog over `owner` whose template has no controls and the given styles; the
// dialog procedure gets `param` with WM_INITDIALOG. Returns what EndDialog was given.
INT_PTR RunCodeDialog(HWND owner, DWORD style, const wchar_t *caption, DLGPROC proc, LPARAM param);

// A child control, placed later by PlaceControl; without a font it has the dialog's.
HWND AddControl(HWND dialog, const wchar_t *className, const wchar_t *text, DWORD style, int id,
                HFONT font, DWORD exStyle = 0);
void PlaceControl(HWND control, const Box96 &box, UINT dpi);

// Gives the dialog a client area of width x height pixels at this DPI.
void SetClientPixels(HWND dialog, int width, int height, UINT dpi);

// Gives the dialog a client area of width x height (96-DPI pixels) and, when `centre`, puts it
// at the centre of its owner (of the screen without one), kept on that monitor.
void SizeDialog(HWND dialog, int width96, int height96, UINT dpi, bool centre);

} // namespace ktr::app::win32
