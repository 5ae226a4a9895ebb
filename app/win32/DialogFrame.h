#pragma once
// What the program's dialogs built in code share: a modal dialog without controls from an
// in-memory template (the dialog adds its own controls when it starts), sizes given in pixels
// at 96 DPI and scaled to the window's DPI, fonts, and centring on the owner.
#include <windows.h>

#include "app/win32/Dpi.h" // TextSize

namespace ktr::app::win32 {

// A rectangle in pixels at 96 DPI.
struct Box96 {
    int x, y, width, height;
};

// The DPI the window is drawn at (the screen's when the system cannot tell per window).
UINT WindowDpi(HWND window);
int Scaled(int pixels96, UINT dpi);

// Arial with a cell of `pixels96` pixels at 96 DPI, in the ANSI character set.
HFONT MakeArial(int pixels96, UINT dpi);

// Runs a modal dialog over `owner` whose template has no controls and the given styles; the
// dialog procedure gets `param` with WM_INITDIALOG. Returns what EndDialog was given.
INT_PTR RunCodeDialog(HWND owner, DWORD style, const wchar_t *caption, DLGPROC proc, LPARAM param);

// A child control, placed later by PlaceControl.
HWND AddControl(HWND dialog, const wchar_t *className, const wchar_t *text, DWORD style, int id,
                HFONT font);
void PlaceControl(HWND control, const Box96 &box, UINT dpi);

// Gives the dialog a client area of width x height (96-DPI pixels) and, when `centre`, puts it
// at the centre of the owner (of the screen without one), kept on the owner's monitor.
void SizeDialog(HWND dialog, int width96, int height96, UINT dpi, bool centre);

} // namespace ktr::app::win32
