// The toolbar's images as the Win32 program draws them from the shared description: the image
// list the toolbar shows, at the size asked, and the same colours where the Qt program's must
// show them.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/Pictures.h"
#include "app/win32/ToolBarImages.h"
#include "tests/support/ToolBarSamples.h"

namespace ktr::app::win32 {
namespace {

// One image of the list drawn on a transparent 32-bit bitmap, as 0xAARRGGBB rows.
std::vector<std::uint32_t> Pixels(HIMAGELIST list, int image, int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = ::CreateCompatibleDC(nullptr);
    void *bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::ImageList_Draw(list, image, dc, 0, 0, ILD_NORMAL);
    ::GdiFlush();
    const auto *first = static_cast<const std::uint32_t *>(bits);
    std::vector<std::uint32_t> pixels(first, first + size * size);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}

class ToolBarImages : public ::testing::Test {
protected:
    PictureSupport gdiplus_;
};

TEST_F(ToolBarImages, AListOfEveryImageAtTheSizeAskedNoneBlank) {
    for (int size : {20, 30, 48}) {
        SCOPED_TRACE(size);
        HIMAGELIST list = CreateToolBarImages(size);
        ASSERT_TRUE(list);
        int width = 0, height = 0;
        ::ImageList_GetIconSize(list, &width, &height);
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        ASSERT_EQ(::ImageList_GetImageCount(list), kToolBarImageCount);
        for (int image = 0; image < kToolBarImageCount; ++image) {
            int coloured = 0;
            for (std::uint32_t pixel : Pixels(list, image, size))
                coloured += (pixel & 0xFFFFFF) != 0;
            EXPECT_GT(coloured, size * size / 8) << "image " << image;
        }
        ::ImageList_Destroy(list);
    }
}

TEST_F(ToolBarImages, ColoursAreTheDescriptionsAtTheSharedSamples) {
    constexpr int size = test::kToolBarSampleSize;
    HIMAGELIST list = CreateToolBarImages(size);
    ASSERT_TRUE(list);
    for (const test::ToolBarSample &s : test::kToolBarSamples) {
        const std::vector<std::uint32_t> pixels = Pixels(list, static_cast<int>(s.image), size);
        const std::uint32_t got =
            pixels[test::SamplePixel(s.y, size) * size + test::SamplePixel(s.x, size)];
        EXPECT_EQ(got & 0xFFFFFF, s.rgb)
            << std::hex << "image " << static_cast<int>(s.image) << " at " << s.x << ", " << s.y;
    }
    ::ImageList_Destroy(list);
}

// The renderer draws what a table says, not shapes of its own.
TEST_F(ToolBarImages, DrawsAnyTableItIsGiven) {
    static constexpr GridPoint square[] = {{0, 0}, {24, 0}, {24, 24}, {0, 24}};
    static constexpr ToolBarShape table[] = {
        {ToolBarShape::Kind::Polygon, 0x123456, ToolBarShape::kNone, 0, square}};
    HIMAGELIST list = ::ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 0);
    HICON icon = DrawToolBarShapes(table, 8);
    ASSERT_TRUE(icon);
    ::ImageList_AddIcon(list, icon);
    ::DestroyIcon(icon);
    const std::vector<std::uint32_t> pixels = Pixels(list, 0, 8);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(pixels[63] & 0xFFFFFF, 0x123456u);
    ::ImageList_Destroy(list);
}

} // namespace
} // namespace ktr::app::win32
