#include "components/win32/MemoFont.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "base/win32/WideText.h"
#include "components/dbf/Messages.h"

namespace ktr::components::win32 {

namespace {

// Tried in this order; the first that shows the listing is taken.
constexpr const wchar_t *kFaces[] = {L"Fixedsys", L"MS Gothic", L"IPAGothic",
                                     L"Noto Sans Mono CJK JP"};

std::wstring ListingSample() {
    using namespace dbf::msg;
    return Wide(std::string(kStruDatabase) + kStruRecords + kStruUpdated + kStruHeading +
                kStruTotal + "詳細:DBF_ID=03");
}

Font CreateFace(const wchar_t *face, UINT dpi) {
    int height = Scale(14, dpi);
    height += height % 2; // a full-width character exactly two half-width ones
    LOGFONTW font{};
    font.lfHeight = -height;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcsncpy_s(font.lfFaceName, face, _TRUNCATE);
    return Font(::CreateFontIndirectW(&font));
}

int CALLBACK AddFixedFace(const LOGFONTW *font, const TEXTMETRICW *, DWORD, LPARAM faces) {
    if ((font->lfPitchAndFamily & 3) == FIXED_PITCH && font->lfFaceName[0] != L'@')
        reinterpret_cast<std::vector<std::wstring> *>(faces)->push_back(font->lfFaceName);
    return 1;
}

// The fixed-pitch faces of the Japanese character set, vertical ones left out.
std::vector<std::wstring> JapaneseFixedFaces() {
    std::vector<std::wstring> faces;
    LOGFONTW want{};
    want.lfCharSet = SHIFTJIS_CHARSET;
    HDC dc = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(dc, &want, AddFixedFace, reinterpret_cast<LPARAM>(&faces), 0);
    ::ReleaseDC(nullptr, dc);
    return faces;
}

} // namespace

bool ShowsInColumns(HFONT font, std::wstring_view text) {
    HDC dc = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    bool shows = ::GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(),
                                    GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
    for (WORD glyph : glyphs)
        shows = shows && glyph != 0xFFFF;
    SIZE cell{}, whole{};
    int columns = 0, wide = 0;
    for (wchar_t c : text) {
        columns += c < 0x80 ? 1 : 2;
        wide += c < 0x80 ? 0 : 1;
    }
    if (shows && ::GetTextExtentPoint32W(dc, L"W", 1, &cell) &&
        ::GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &whole)) {
        // A pixel per full-width character is rounding, not another pitch.
        shows = std::abs(whole.cx - columns * cell.cx) <= wide;
    } else {
        shows = false;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return shows;
}

Font CreateMemoFont(UINT dpi) {
    const std::wstring sample = ListingSample();
    for (const wchar_t *face : kFaces)
        if (Font font = CreateFace(face, dpi); font && ShowsInColumns(font.get(), sample))
            return font;
    for (const std::wstring &face : JapaneseFixedFaces())
        if (Font font = CreateFace(face.c_str(), dpi); font && ShowsInColumns(font.get(), sample))
            return font;
    // No face shows Japanese in columns: the text stays readable in Latin letters at least.
    return CreateFace(kFaces[0], dpi);
}

} // namespace ktr::components::win32
