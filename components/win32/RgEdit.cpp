/*
 * Creates a child edit control whose text is right-aligned.
 */
#include "components/win32/RgEdit.h"

namespace ktr::components::win32 {

namespace {

// Another alignment given in `style` gives way to ES_RIGHT.
DWORD RightAligned(DWORD style) {
    // ES_LEFT is zero, so clearing ES_CENTER and ES_RIGHT then adding ES_RIGHT turns ES_CENTER |
    // WS_TABSTOP into ES_RIGHT | WS_TABSTOP.
    return (style & ~static_cast<DWORD>(ES_CENTER | ES_RIGHT)) | ES_RIGHT;
}

} // namespace

TRgEdit::TRgEdit(HWND parent, int id, DWORD style, DWORD exStyle)
    : handle_(::CreateWindowExW(exStyle, L"EDIT", L"", WS_CHILD | WS_VISIBLE | RightAligned(style),
                                0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                ::GetModuleHandleW(nullptr), nullptr)) {}

} // namespace ktr::components::win32
