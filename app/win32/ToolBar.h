#pragma once
// The main window's toolbar: Open, Start, COM Port and Exit with their images (ToolBarImages.h),
// sent to the window as the menu's commands, and the etched lines above and below it.
#include <windows.h>

#include <commctrl.h>

#include "base/win32/Dpi.h"

namespace ktr::app::win32 {

class ToolBar {
public:
    // The toolbar's band with its lines, in 96-DPI pixels.
    static constexpr int kEdgeHeight = 2;
    static constexpr int kBandHeight = kEdgeHeight + 40 + kEdgeHeight;

    ToolBar() = default;
    ~ToolBar();
    ToolBar(const ToolBar &) = delete;
    ToolBar &operator=(const ToolBar &) = delete;

    // Makes the toolbar on `parent` with the control id `id`; Start begins disabled.
    void Create(HWND parent, int id);
    // Fonts, images and sizes for this DPI, across `width` (96-DPI pixels) under the top line.
    void Layout(UINT dpi, int width);
    // Draws the lines above and below the band, `width` (96-DPI pixels) wide.
    static void PaintEdges(HDC dc, UINT dpi, int width);

    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;
    HIMAGELIST images_ = nullptr;
    Font font_;
};

} // namespace ktr::app::win32
