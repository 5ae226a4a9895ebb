/*
 * Makes the windows' fonts at a given DPI, each handed to a Font that deletes it, and measures a
 * line of text in a font.
 */
#include "base/win32/Dpi.h"

namespace ktr {

Font CreatePixelFont(const wchar_t *face, int pixels, UINT dpi, bool bold, bool underline) {
    // The negative height asks for the character height, not the cell height: 11 pixels at 144 DPI
    // gives MulDiv(11, 144, 96) = 17.
    return Font(::CreateFontW(-Scale(pixels, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                              underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                              face));
}

Font CreateMessageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return Font(::CreateFontIndirectW(&metrics.lfMessageFont));
    // When the system gives no metrics for this DPI, an 11-pixel MS Shell Dlg 2 takes the message
    // font's place.
    LOGFONTW font{};
    font.lfHeight = -Scale(11, dpi);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(font.lfFaceName, L"MS Shell Dlg 2");
    return Font(::CreateFontIndirectW(&font));
}

Font CreateCaptionFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return Font();
    return Font(::CreateFontIndirectW(&metrics.lfCaptionFont));
}

SIZE TextSize(HWND window, HFONT font, const wchar_t *text) {
    SIZE size{};
    HDC dc = ::GetDC(window);
    // The previous object goes back into the DC before the DC is released.
    const HGDIOBJ old = ::SelectObject(dc, font);
    ::GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return size;
}

} // namespace ktr
