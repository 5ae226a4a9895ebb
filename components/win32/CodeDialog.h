#pragma once
// What the component library's Win32 windows need of a dialog laid out in code: a modal dialog
// from an empty in-memory template (the dialog makes its controls when it starts), sizes given in
// pixels at 96 DPI and scaled to the DPI of the window's monitor, and centring.
#include <windows.h>

namespace ktr::components::win32 {

inline int Scale(int pixels, UINT dpi) {
    return ::MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

UINT DpiOf(HWND window);

// Runs a modal dialog over `owner` whose template has no controls; the dialog procedure gets
// `param` with WM_INITDIALOG. Returns what EndDialog was given, or -1 when it could not start.
INT_PTR RunCodeDialog(HWND owner, DWORD style, const wchar_t *caption, DLGPROC proc, LPARAM param);

// Gives the dialog a client area of width x height pixels (96 DPI) scaled to `dpi`.
void SetClientSize(HWND dialog, int width96, int height96, UINT dpi);

// Places a child given in pixels at 96 DPI.
void PlaceScaled(HWND control, int x, int y, int width, int height, UINT dpi);

// Centres the window on its owner when that is shown, else on the work area of its monitor.
void CentreOnOwner(HWND window, HWND owner);

} // namespace ktr::components::win32
