#pragma once
// A label that is a link: a click, Enter or Space on it sends its parent STN_CLICKED (a
// double-click's second click comes as STN_DBLCLK, so it acts once). Tab reaches it, a click
// does not leave the keyboard on it, and it shows the focus as a push button does. Screen
// readers see a link named by its text, which they can press.
#include <windows.h>

namespace ktr::app::win32 {

HWND CreateLinkLabel(HWND parent, int id, const wchar_t *text);

// Sets the label's font and places it so that its text begins at x, y (pixels), with room
// around the text for the focus frame.
void PlaceLinkLabel(HWND label, HFONT font, int x, int y, UINT dpi);

} // namespace ktr::app::win32
