/*
 * Holds each toolbar image as a fixed list of vector shapes on a grid and hands out an image's
 * list as a span. The shapes are drawn in list order, so later ones cover earlier ones. Each entry
 * gives its kind, two colours, a line width and its points; kNone marks a colour that is not used.
 * A polygon lists its corners and a polyline its path, while an ellipse takes two points.
 */
#include "app/ToolBarShapes.h"

namespace ktr::app {
namespace {

using Kind = ToolBarShape::Kind;
constexpr std::uint32_t kNone = ToolBarShape::kNone;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A folder, its front flap open.
constexpr GridPoint kFolderBack[] = {{2, 5}, {9, 5}, {11, 7.5f}, {21, 7.5f}, {21, 19}, {2, 19}};
constexpr GridPoint kFolderFront[] = {{2, 19}, {5.5f, 10.5f}, {23, 10.5f}, {19.5f, 19}};
// The back comes first, so the front flap covers its lower part.
constexpr ToolBarShape kOpen[] = {
    {Kind::Polygon, 0xE0B040, 0x8A6A1A, 1, kFolderBack},
    {Kind::Polygon, 0xF7D880, 0x8A6A1A, 1, kFolderFront},
};

// A play button.
constexpr GridPoint kButton[] = {{12, 12}, {10, 10}};
constexpr GridPoint kPlay[] = {{9, 6.5f}, {9, 17.5f}, {18, 12}};
// The triangle is listed after the circle, so it sits on top.
constexpr ToolBarShape kStart[] = {
    {Kind::Ellipse, 0x2E9D3A, 0x1B6B25, 1, kButton},
    {Kind::Polygon, kWhite, kNone, 0, kPlay},
};

// A nine-pin serial connector, seen from the front: five pins over four.
constexpr GridPoint kShell[] = {{1.5f, 6.5f}, {22.5f, 6.5f}, {19, 17.5f}, {5, 17.5f}};
constexpr float kPin = 1.1f;
// Five pins at y 10, x 6 to 18 in steps of 3; then four at y 14, shifted by 1.5 to sit between
// them.
constexpr GridPoint kPins[9][2] = {
    {{6, 10}, {kPin, kPin}},     {{9, 10}, {kPin, kPin}},     {{12, 10}, {kPin, kPin}},
    {{15, 10}, {kPin, kPin}},    {{18, 10}, {kPin, kPin}},    {{7.5f, 14}, {kPin, kPin}},
    {{10.5f, 14}, {kPin, kPin}}, {{13.5f, 14}, {kPin, kPin}}, {{16.5f, 14}, {kPin, kPin}},
};
// One ellipse per row of kPins; a new pin needs both a row there and an entry here.
constexpr ToolBarShape kComPort[] = {
    {Kind::Polygon, 0x5A6F8C, 0x2C3A4D, 1, kShell}, {Kind::Ellipse, kWhite, kNone, 0, kPins[0]},
    {Kind::Ellipse, kWhite, kNone, 0, kPins[1]},    {Kind::Ellipse, kWhite, kNone, 0, kPins[2]},
    {Kind::Ellipse, kWhite, kNone, 0, kPins[3]},    {Kind::Ellipse, kWhite, kNone, 0, kPins[4]},
    {Kind::Ellipse, kWhite, kNone, 0, kPins[5]},    {Kind::Ellipse, kWhite, kNone, 0, kPins[6]},
    {Kind::Ellipse, kWhite, kNone, 0, kPins[7]},    {Kind::Ellipse, kWhite, kNone, 0, kPins[8]},
};

// A door with an arrow leading out.
constexpr GridPoint kDoor[] = {{3.5f, 2.5f}, {13.5f, 2.5f}, {13.5f, 21.5f}, {3.5f, 21.5f}};
constexpr GridPoint kKnob[] = {{11.5f, 12.5f}, {0.9f, 0.9f}};
constexpr GridPoint kShaft[] = {{12, 12}, {21, 12}};
constexpr GridPoint kHead[] = {{17.5f, 8}, {21.5f, 12}, {17.5f, 16}};
// The arrow is two open polylines, a shaft and a head, stroked and never filled.
constexpr ToolBarShape kExit[] = {
    {Kind::Polygon, 0x9B6A3B, 0x5A3A1A, 1, kDoor},
    {Kind::Ellipse, 0xF0D060, kNone, 0, kKnob},
    {Kind::Polyline, kNone, 0xC62828, 2.5f, kShaft},
    {Kind::Polyline, kNone, 0xC62828, 2.5f, kHead},
};

} // namespace

std::span<const ToolBarShape> ToolBarShapes(ToolBarImage image) {
    switch (image) {
    case ToolBarImage::Open:
        return kOpen;
    case ToolBarImage::Start:
        return kStart;
    case ToolBarImage::ComPort:
        return kComPort;
    case ToolBarImage::Exit:
        return kExit;
    }
    // An image outside the enumerators gets an empty span.
    return {};
}

} // namespace ktr::app
