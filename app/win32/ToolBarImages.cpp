/*
 * Draws the toolbar's images with the flat GDI+ API, at the pixel size they are shown at. Each
 * image is a list of shapes on a grid of kToolBarGrid units. The grid is scaled to the target size
 * and antialiased on a transparent 32-bit bitmap, which is then turned into an icon. Shapes are
 * painted in list order, so later ones cover earlier ones. CreateToolBarImages adds one icon per
 * ToolBarImage to an image list, in the enum's order. The calls assume GDI+ has been started.
 */
#include "app/win32/ToolBarImages.h"

#include <objidl.h>

#include <gdiplus.h>

#include <vector>

namespace ktr::app::win32 {
namespace {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpGraphics;
using Gdiplus::PointF;
using Kind = ToolBarShape::Kind;

// Puts full alpha in the top byte: 0x336699 becomes 0xFF336699.
Gdiplus::ARGB Opaque(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// GDI+ takes its points as PointF arrays; the grid points are copied in their order.
std::vector<PointF> Points(std::span<const GridPoint> points) {
    std::vector<PointF> out;
    for (const GridPoint &p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

void FillEllipse(GpGraphics *g, std::uint32_t rgb, GridPoint centre, float rx, float ry) {
    Gdiplus::GpSolidFill *brush = nullptr;
    gp::GdipCreateSolidFill(Opaque(rgb), &brush);
    // GDI+ takes an ellipse by its bounding box: centre (8,8) with radii 3 and 2 gives a box at
    // (5,6), 6 wide and 4 high.
    gp::GdipFillEllipse(g, brush, centre.x - rx, centre.y - ry, 2 * rx, 2 * ry);
    gp::GdipDeleteBrush(brush);
}

// An outlined ellipse as two filled ones, the outline's colour under the fill's, so that the
// ring is as smooth as the discs.
void Ellipse(GpGraphics *g, const ToolBarShape &shape) {
    // points[0] is the centre and points[1] holds the two radii, so an ellipse shape needs two
    // points.
    const GridPoint centre = shape.points[0], radii = shape.points[1];
    float inset = 0;
    if (shape.line != ToolBarShape::kNone) {
        // Half the line width lies outside the radii and half inside, as a pen centred on the
        // outline would draw: width 2 on radius 5 gives an outer disc of 6 and a fill of 4.
        inset = shape.lineWidth / 2;
        FillEllipse(g, shape.line, centre, radii.x + inset, radii.y + inset);
    }
    if (shape.fill != ToolBarShape::kNone)
        FillEllipse(g, shape.fill, centre, radii.x - inset, radii.y - inset);
}

void Lines(GpGraphics *g, const ToolBarShape &shape) {
    // A shape with no line colour draws no outline, so a polygon then shows its fill alone.
    if (shape.line == ToolBarShape::kNone) return;
    const std::vector<PointF> points = Points(shape.points);
    Gdiplus::GpPen *pen = nullptr;
    gp::GdipCreatePen1(Opaque(shape.line), shape.lineWidth, Gdiplus::UnitWorld, &pen);
    // Only open polylines get round caps and joins; polygons keep the pen's defaults.
    if (shape.kind == Kind::Polyline) {
        gp::GdipSetPenLineCap197819(pen, Gdiplus::LineCapRound, Gdiplus::LineCapRound,
                                    Gdiplus::DashCapRound);
        gp::GdipSetPenLineJoin(pen, Gdiplus::LineJoinRound);
        gp::GdipDrawLines(g, pen, points.data(), static_cast<INT>(points.size()));
    } else {
        gp::GdipDrawPolygon(g, pen, points.data(), static_cast<INT>(points.size()));
    }
    gp::GdipDeletePen(pen);
}

void Polygon(GpGraphics *g, const ToolBarShape &shape) {
    if (shape.fill != ToolBarShape::kNone) {
        const std::vector<PointF> points = Points(shape.points);
        Gdiplus::GpSolidFill *brush = nullptr;
        gp::GdipCreateSolidFill(Opaque(shape.fill), &brush);
        // Alternate fill colours a point when a ray from it crosses the outline an odd number of
        // times, so an outline that crosses itself leaves holes.
        gp::GdipFillPolygon(g, brush, points.data(), static_cast<INT>(points.size()),
                            Gdiplus::FillModeAlternate);
        gp::GdipDeleteBrush(brush);
    }
    // The outline is drawn over the fill.
    Lines(g, shape);
}

void Paint(GpGraphics *g, const ToolBarShape &shape) {
    // A kind not listed paints nothing.
    switch (shape.kind) {
    case Kind::Polygon:
        return Polygon(g, shape);
    case Kind::Ellipse:
        return Ellipse(g, shape);
    case Kind::Polyline:
        return Lines(g, shape);
    }
}

} // namespace

HICON DrawToolBarShapes(std::span<const ToolBarShape> shapes, int size) {
    Gdiplus::GpBitmap *bitmap = nullptr;
    // Stride 0 with no data lets GDI+ allocate the pixels; when the bitmap cannot be made, the
    // caller gets a null icon.
    if (gp::GdipCreateBitmapFromScan0(size, size, 0, PixelFormat32bppARGB, nullptr, &bitmap) !=
        Gdiplus::Ok)
        return nullptr;
    GpGraphics *g = nullptr;
    gp::GdipGetImageGraphicsContext(bitmap, &g);
    // Cleared to ARGB 0, fully transparent, so only the shapes show in the icon.
    gp::GdipGraphicsClear(g, 0);
    gp::GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
    // Prepended, the scale applies to every shape drawn after it, mapping grid units to pixels by
    // size / kToolBarGrid on both axes.
    gp::GdipScaleWorldTransform(g, size / kToolBarGrid, size / kToolBarGrid,
                                Gdiplus::MatrixOrderPrepend);
    for (const ToolBarShape &shape : shapes)
        Paint(g, shape);
    gp::GdipDeleteGraphics(g);
    HICON icon = nullptr;
    // The icon is made from the bitmap's pixels, so the bitmap can be disposed right after.
    gp::GdipCreateHICONFromBitmap(bitmap, &icon);
    gp::GdipDisposeImage(bitmap);
    return icon;
}

HIMAGELIST CreateToolBarImages(int size) {
    // 32-bit colour keeps the icons' alpha; the list starts with room for kToolBarImageCount
    // images.
    HIMAGELIST list = ::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, kToolBarImageCount, 0);
    for (int image = 0; image < kToolBarImageCount; ++image) {
        // Index i in the list is image i, the index that a button's iBitmap names.
        HICON icon = DrawToolBarShapes(ToolBarShapes(static_cast<ToolBarImage>(image)), size);
        ::ImageList_AddIcon(list, icon);
        // ImageList_AddIcon copies the icon, so this one is destroyed at once.
        if (icon) ::DestroyIcon(icon);
    }
    return list;
}

} // namespace ktr::app::win32
