#pragma once
// What the forms' tables (MainLayout.h, AboutLayout.h, ComPortLayout.h, UpdateDialogLayout.h)
// are made of: rectangles and points in pixels at 96 DPI, fonts by face and character height in
// those pixels, colours as 0xRRGGBB. A control inside a panel is given from the panel's corner.
// Each view draws them at its scale: Qt as logical pixels, Win32 scaled by the window's DPI.
#include <cstdint>

#include "base/Box96.h"

namespace ktr::app {

// The face of every form's text.
inline constexpr char kArial[] = "Arial";

struct FormFont {
    const char *face;
    int pixels; // the characters' height
    bool bold = false;
    bool underline = false;
};

using Rgb = std::uint32_t; // 0xRRGGBB

// `child`, given from the corner of `parent`, in the pixels that `parent` is given in.
constexpr Box96 Within(const Box96 &parent, const Box96 &child) {
    return {parent.x + child.x, parent.y + child.y, child.width, child.height};
}
constexpr Point96 Within(const Box96 &parent, const Point96 &child) {
    return {parent.x + child.x, parent.y + child.y};
}

} // namespace ktr::app
