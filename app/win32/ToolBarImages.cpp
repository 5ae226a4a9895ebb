#include "app/win32/ToolBarImages.h"

#include <objidl.h>

#include <gdiplus.h>

#include <initializer_list>
#include <vector>

namespace ktr::app::win32 {
namespace {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpGraphics;
using Gdiplus::PointF;

// Each image is drawn on a 24 by 24 grid.
constexpr float kGrid = 24;

constexpr Gdiplus::ARGB Rgb(unsigned r, unsigned g, unsigned b) {
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void Fill(GpGraphics *g, Gdiplus::ARGB colour, std::initializer_list<PointF> points) {
    Gdiplus::GpSolidFill *brush = nullptr;
    gp::GdipCreateSolidFill(colour, &brush);
    const std::vector<PointF> p(points);
    gp::GdipFillPolygon(g, brush, p.data(), static_cast<INT>(p.size()), Gdiplus::FillModeAlternate);
    gp::GdipDeleteBrush(brush);
}

void Outline(GpGraphics *g, Gdiplus::ARGB colour, std::initializer_list<PointF> points) {
    Gdiplus::GpPen *pen = nullptr;
    gp::GdipCreatePen1(colour, 1, Gdiplus::UnitWorld, &pen);
    const std::vector<PointF> p(points);
    gp::GdipDrawPolygon(g, pen, p.data(), static_cast<INT>(p.size()));
    gp::GdipDeletePen(pen);
}

void Polygon(GpGraphics *g, Gdiplus::ARGB fill, Gdiplus::ARGB line,
             std::initializer_list<PointF> points) {
    Fill(g, fill, points);
    Outline(g, line, points);
}

void Disc(GpGraphics *g, Gdiplus::ARGB fill, float x, float y, float radius) {
    Gdiplus::GpSolidFill *brush = nullptr;
    gp::GdipCreateSolidFill(fill, &brush);
    gp::GdipFillEllipse(g, brush, x - radius, y - radius, 2 * radius, 2 * radius);
    gp::GdipDeleteBrush(brush);
}

void DrawOpen(GpGraphics *g) {
    Polygon(g, Rgb(0xe0, 0xb0, 0x40), Rgb(0x8a, 0x6a, 0x1a),
            {{2, 5}, {9, 5}, {11, 7.5f}, {21, 7.5f}, {21, 19}, {2, 19}});
    Polygon(g, Rgb(0xf7, 0xd8, 0x80), Rgb(0x8a, 0x6a, 0x1a),
            {{2, 19}, {5.5f, 10.5f}, {23, 10.5f}, {19.5f, 19}});
}

void DrawStart(GpGraphics *g) {
    Disc(g, Rgb(0x1b, 0x6b, 0x25), 12, 12, 10.5f);
    Disc(g, Rgb(0x2e, 0x9d, 0x3a), 12, 12, 9.5f);
    Fill(g, Rgb(0xff, 0xff, 0xff), {{9, 6.5f}, {9, 17.5f}, {18, 12}});
}

// A nine-pin serial connector, seen from the front.
void DrawComPort(GpGraphics *g) {
    Polygon(g, Rgb(0x5a, 0x6f, 0x8c), Rgb(0x2c, 0x3a, 0x4d),
            {{1.5f, 6.5f}, {22.5f, 6.5f}, {19, 17.5f}, {5, 17.5f}});
    for (int pin = 0; pin < 5; ++pin)
        Disc(g, Rgb(0xff, 0xff, 0xff), 6.0f + 3 * pin, 10, 1.1f);
    for (int pin = 0; pin < 4; ++pin)
        Disc(g, Rgb(0xff, 0xff, 0xff), 7.5f + 3 * pin, 14, 1.1f);
}

// A door with an arrow leading out.
void DrawExit(GpGraphics *g) {
    Polygon(g, Rgb(0x9b, 0x6a, 0x3b), Rgb(0x5a, 0x3a, 0x1a),
            {{3.5f, 2.5f}, {13.5f, 2.5f}, {13.5f, 21.5f}, {3.5f, 21.5f}});
    Disc(g, Rgb(0xf0, 0xd0, 0x60), 11.5f, 12.5f, 0.9f);
    Gdiplus::GpPen *pen = nullptr;
    gp::GdipCreatePen1(Rgb(0xc6, 0x28, 0x28), 2.5f, Gdiplus::UnitWorld, &pen);
    gp::GdipSetPenLineCap197819(pen, Gdiplus::LineCapRound, Gdiplus::LineCapRound,
                                Gdiplus::DashCapRound);
    gp::GdipSetPenLineJoin(pen, Gdiplus::LineJoinRound);
    gp::GdipDrawLine(g, pen, 12, 12, 21, 12);
    const PointF head[] = {{17.5f, 8}, {21.5f, 12}, {17.5f, 16}};
    gp::GdipDrawLines(g, pen, head, 3);
    gp::GdipDeletePen(pen);
}

HICON Draw(ToolBarImage image, int size) {
    Gdiplus::GpBitmap *bitmap = nullptr;
    if (gp::GdipCreateBitmapFromScan0(size, size, 0, PixelFormat32bppARGB, nullptr, &bitmap) !=
        Gdiplus::Ok)
        return nullptr;
    GpGraphics *g = nullptr;
    gp::GdipGetImageGraphicsContext(bitmap, &g);
    gp::GdipGraphicsClear(g, 0);
    gp::GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
    gp::GdipScaleWorldTransform(g, size / kGrid, size / kGrid, Gdiplus::MatrixOrderPrepend);
    switch (image) {
    case kOpenImage:
        DrawOpen(g);
        break;
    case kStartImage:
        DrawStart(g);
        break;
    case kComPortImage:
        DrawComPort(g);
        break;
    default:
        DrawExit(g);
        break;
    }
    gp::GdipDeleteGraphics(g);
    HICON icon = nullptr;
    gp::GdipCreateHICONFromBitmap(bitmap, &icon);
    gp::GdipDisposeImage(bitmap);
    return icon;
}

} // namespace

HIMAGELIST CreateToolBarImages(int size) {
    HIMAGELIST list = ::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, kToolBarImageCount, 0);
    for (int image = 0; image < kToolBarImageCount; ++image) {
        HICON icon = Draw(static_cast<ToolBarImage>(image), size);
        ::ImageList_AddIcon(list, icon);
        if (icon) ::DestroyIcon(icon);
    }
    return list;
}

} // namespace ktr::app::win32
