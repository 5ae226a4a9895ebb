#pragma once
// The toolbar's images as shapes on a 24 by 24 grid, in standard C++: the one description that the
// Qt and the Win32 views each draw with a thin renderer of their own, at whatever size the screen
// asks, so that the images stay sharp and the two programs cannot drift apart.
#include <cstdint>
#include <span>

namespace ktr::app {

// In this order on the toolbar and in the Win32 image list.
enum class ToolBarImage { Open, Start, ComPort, Exit };
inline constexpr int kToolBarImageCount = 4;

// The side of the grid the shapes are given on.
inline constexpr float kToolBarGrid = 24;

struct GridPoint {
    float x, y;
};

// One shape. A colour is 0xRRGGBB; kNone leaves the fill or the outline out.
struct ToolBarShape {
    enum class Kind {
        Polygon, // closed, through `points`
        Ellipse, // centred on points[0], radii points[1].x and points[1].y
        Polyline // open, through `points`, with round ends and joins
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    Kind kind;
    std::uint32_t fill;
    std::uint32_t line;
    float lineWidth;
    std::span<const GridPoint> points;
};

std::span<const ToolBarShape> ToolBarShapes(ToolBarImage image);

} // namespace ktr::app
