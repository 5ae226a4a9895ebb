#pragma once
// Where the toolbar's images must show one colour whichever toolkit draws them: grid points deep
// inside one shape each, so that a 48-pixel image's pixel there is wholly that shape's. The Qt
// and the Win32 renderer are held to this one list.
#include <cstdint>

#include "app/ToolBarShapes.h"

namespace ktr::test {

struct ToolBarSample {
    app::ToolBarImage image;
    float x, y; // on the grid; the pixel whose top left corner is there
    std::uint32_t rgb;
};

inline constexpr int kToolBarSampleSize = 48;

inline constexpr ToolBarSample kToolBarSamples[] = {
    {app::ToolBarImage::Open, 15, 8.5f, 0xE0B040},     // the folder's back
    {app::ToolBarImage::Open, 12, 15, 0xF7D880},       // its front flap
    {app::ToolBarImage::Start, 5, 12, 0x2E9D3A},       // the button
    {app::ToolBarImage::Start, 11, 12, 0xFFFFFF},      // the play sign
    {app::ToolBarImage::ComPort, 12, 16, 0x5A6F8C},    // the shell
    {app::ToolBarImage::ComPort, 12, 10, 0xFFFFFF},    // a pin
    {app::ToolBarImage::Exit, 6, 8, 0x9B6A3B},         // the door
    {app::ToolBarImage::Exit, 18.5f, 11.5f, 0xC62828}, // the arrow's shaft
};

// The pixel of a `size`-pixel image under a sample.
inline int SamplePixel(float grid, int size) {
    return static_cast<int>(grid * size / app::kToolBarGrid);
}

} // namespace ktr::test
