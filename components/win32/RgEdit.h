#pragma once
// TRgEdit: the system's edit control with its text right-aligned from its creation on
// (ES_RIGHT). Like any child control it belongs to its parent window and goes with it; this
// object only names it.
#include <windows.h>

namespace ktr::components::win32 {

class TRgEdit {
public:
    // A child edit control of `parent` with `style` and ES_RIGHT, at 0, 0 with no size until
    // the parent places it. Handle() is null when it could not be made.
    TRgEdit(HWND parent, int id, DWORD style = WS_TABSTOP | ES_AUTOHSCROLL,
            DWORD exStyle = WS_EX_CLIENTEDGE);

    HWND Handle() const { return handle_; }

private:
    HWND handle_;
};

} // namespace ktr::components::win32
