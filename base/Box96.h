#pragma once
// Rectangles and points in pixels at 96 DPI, as the windows were drawn. No toolkit: the forms'
// tables in app/ are given in them, Qt takes them as logical pixels and Win32 scales them by the
// window's DPI (base/win32/Dpi.h).
namespace ktr {

struct Box96 {
    int x, y, width, height;
};

struct Point96 {
    int x, y;
};

} // namespace ktr
