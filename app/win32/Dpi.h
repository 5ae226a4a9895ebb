#pragma once
// Sizes are given in pixels at 96 DPI, as the windows were drawn; each window scales them by the
// DPI of the monitor it is on, so it stays sharp at 150 % and 200 %.
#include <windows.h>

namespace ktr::app::win32 {

inline int Scale(int pixels, UINT dpi) {
    return ::MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

inline UINT DpiOf(HWND window) {
    const UINT dpi = window ? ::GetDpiForWindow(window) : 0;
    return dpi ? dpi : ::GetDpiForSystem();
}

// A font whose characters are `pixels` high at 96 DPI.
HFONT CreateArial(int pixels, UINT dpi, bool bold = false, bool underline = false);
// The font of message boxes at this DPI.
HFONT CreateMessageFont(UINT dpi);

// The width and height of `text` in `font`, on one line.
SIZE TextSize(HWND window, HFONT font, const wchar_t *text);

// A font owned by a window: deleted when replaced and when the owner goes.
class Font {
public:
    Font() = default;
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;
    ~Font() { Reset(nullptr); }
    void Reset(HFONT font) {
        if (font_) ::DeleteObject(font_);
        font_ = font;
    }
    HFONT get() const { return font_; }

private:
    HFONT font_ = nullptr;
};

// Moves `window` so that it is centred on `on` (a screen rectangle), kept on that monitor's
// work area.
void CentreWindowOn(HWND window, const RECT &on);
// Centred on the owner's window, or on the screen without one.
void CentreOnOwner(HWND window, HWND owner);

} // namespace ktr::app::win32
