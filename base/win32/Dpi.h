#pragma once
// Sizes are given in pixels at 96 DPI, as the windows were drawn; each window scales them by the
// DPI of the monitor it is on, so it stays sharp at 150 % and 200 %. And the fonts of those
// windows, each owned by a Font.
#include <windows.h>

namespace ktr {

inline int Scale(int pixels, UINT dpi) {
    return ::MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

inline UINT DpiOf(HWND window) {
    const UINT dpi = window ? ::GetDpiForWindow(window) : 0;
    return dpi ? dpi : ::GetDpiForSystem();
}

// A font, deleted when replaced and when its owner goes. The controls that show it must not
// outlive it: a window keeps its fonts as members.
class Font {
public:
    Font() = default;
    explicit Font(HFONT font) : font_(font) {}
    Font(Font &&other) noexcept : font_(other.Release()) {}
    Font &operator=(Font &&other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~Font() { Reset(nullptr); }
    void Reset(HFONT font) {
        if (font_) ::DeleteObject(font_);
        font_ = font;
    }
    HFONT get() const { return font_; }
    // Where the system takes a font: WM_SETFONT, SelectObject.
    operator HFONT() const { return font_; }

private:
    HFONT Release() {
        HFONT font = font_;
        font_ = nullptr;
        return font;
    }
    HFONT font_ = nullptr;
};

// A font of the face `face` whose characters are `pixels` high at 96 DPI.
Font CreatePixelFont(const wchar_t *face, int pixels, UINT dpi, bool bold = false,
                     bool underline = false);
// The font of message boxes at this DPI.
Font CreateMessageFont(UINT dpi);
// The font of captions at this DPI; without one from the system, none.
Font CreateCaptionFont(UINT dpi);

// The width and height of `text` in `font`, on one line.
SIZE TextSize(HWND window, HFONT font, const wchar_t *text);

} // namespace ktr
