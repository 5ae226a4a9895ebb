#pragma once
// The program's pictures (the PNGs both programs show, kept as resources and decoded by GDI+) and a
// window that shows one stretched over its whole area.
#include <windows.h>

namespace ktr::app::win32 {

enum class Picture { Program, Splash };

// GDI+ for the run of the program: made once in main, before any window.
class PictureSupport {
public:
    PictureSupport();
    ~PictureSupport();
    PictureSupport(const PictureSupport &) = delete;
    PictureSupport &operator=(const PictureSupport &) = delete;

private:
    ULONG_PTR token_ = 0;
};

struct PictureWindowOptions {
    bool handCursor = false; // and a double-click reaches the parent as STN_DBLCLK
};

// A child window named `name` that draws the picture stretched to its size; screen readers see a
// picture by that name. It takes no keyboard focus.
HWND CreatePictureWindow(HWND parent, int id, Picture picture, const wchar_t *name,
                         PictureWindowOptions options = {});

} // namespace ktr::app::win32
