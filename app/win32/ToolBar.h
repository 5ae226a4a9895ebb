#pragma once
// The main window's toolbar (app/MainToolBar.h, its sizes in app/MainLayout.h) with its images
// (ToolBarImages.h), sent to the window as the menu's commands, and the etched lines above and
// below it.
#include <windows.h>

#include <commctrl.h>

#include "base/win32/Dpi.h"

namespace ktr::app::win32 {

class ToolBar {
public:
    ToolBar() = default;
    ~ToolBar();
    ToolBar(const ToolBar &) = delete;
    ToolBar &operator=(const ToolBar &) = delete;

    // Makes the toolbar on `parent` with the control id `id`.
    void Create(HWND parent, int id);
    // Fonts, images and sizes for this DPI, across the window under the top line.
    void Layout(UINT dpi);
    // Draws the lines above and below the band.
    static void PaintEdges(HDC dc, UINT dpi);

    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;
    HIMAGELIST images_ = nullptr;
    Font font_;
};

} // namespace ktr::app::win32
