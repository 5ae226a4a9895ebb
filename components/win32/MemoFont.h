#pragma once
// The font of the structure window's memo: FixedSys where it can show the listing, else a
// fixed-pitch face with Japanese glyphs. "Can show" is measured on the listing's own Japanese
// texts, since a face of that name may lack them (Wine's FixedSys has no Japanese glyphs): every
// character has a glyph, and a full-width character takes two half-width columns, so that the
// heading stays over its columns.
#include <windows.h>

#include <string_view>

#include "base/win32/Dpi.h"

namespace ktr::components::win32 {

// Characters 14 pixels high at 96 DPI, so lines 15 pixels apart as FixedSys's, scaled to `dpi`.
// (At 12 pixels a Japanese face loses its underscores under Wine.)
Font CreateMemoFont(UINT dpi);

// Every character of `text` has a glyph in `font`, and the text is as wide as its columns: one
// per ASCII character, two per other character.
bool ShowsInColumns(HFONT font, std::wstring_view text);

} // namespace ktr::components::win32
