/*
 * Turns a ToolBarImage into a QIcon whose engine paints the image's shapes afresh at whatever
 * pixel size is requested. PaintToolBarShapes scales the painter from the square kToolBarGrid grid
 * to the target size and draws the shapes in order. Paint sets the pen and brush from each shape's
 * colours, then draws it as a polygon, an ellipse or a polyline.
 */
#include "app/qt/ToolBarImages.h"

#include <QApplication>
#include <QIconEngine>
#include <QPixmap>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOption>

namespace ktr::app {
namespace {

QColor Colour(std::uint32_t rgb) {
    // QColor::fromRgb ignores the top byte of a QRgb, so every colour comes out opaque.
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

QPolygonF Polygon(std::span<const GridPoint> points) {
    QPolygonF polygon;
    for (const GridPoint &p : points)
        polygon << QPointF(p.x, p.y);
    return polygon;
}

void Paint(QPainter &p, const ToolBarShape &shape) {
    using Kind = ToolBarShape::Kind;
    // kNone in line or fill means no pen or no brush, so that part is not drawn.
    const bool outlined = shape.line != ToolBarShape::kNone;
    QPen pen = outlined ? QPen(Colour(shape.line), shape.lineWidth) : QPen(Qt::NoPen);
    // Only polylines get round caps and joins.
    if (shape.kind == Kind::Polyline) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    p.setPen(pen);
    p.setBrush(shape.fill == ToolBarShape::kNone ? QBrush(Qt::NoBrush)
                                                 : QBrush(Colour(shape.fill)));
    switch (shape.kind) {
    case Kind::Polygon:
        p.drawPolygon(Polygon(shape.points));
        break;
    case Kind::Ellipse:
        // For an ellipse, the first point is the centre and the second holds the x and y radii.
        p.drawEllipse(QPointF(shape.points[0].x, shape.points[0].y), shape.points[1].x,
                      shape.points[1].y);
        break;
    case Kind::Polyline:
        p.drawPolyline(Polygon(shape.points));
        break;
    }
}

class PaintedIcon final : public QIconEngine {
public:
    explicit PaintedIcon(ToolBarImage image) : image_(image) {}

    // The copy carries the same image, so copies of the icon paint the same shapes.
    QIconEngine *clone() const override { return new PaintedIcon(image_); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        // The pixmap is requested at the rect's size times the device's pixel ratio and then drawn
        // back into the logical rect.
        painter->drawPixmap(
            rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    // `size` is in device pixels: QIcon asks for the shown size times the pixel density.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter p(&pixmap);
            PaintToolBarShapes(p, ToolBarShapes(image_), size);
        }
        // Only the disabled mode is restyled, using the current style's disabled look; the icon
        // state is ignored.
        if (mode != QIcon::Disabled) return pixmap;
        QStyleOption option;
        return QApplication::style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }

private:
    ToolBarImage image_;
};

} // namespace

void PaintToolBarShapes(QPainter &painter, std::span<const ToolBarShape> shapes, QSizeF size) {
    // save and restore return the caller's painter to its transform and render hints afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes are given in grid units. For a 48-pixel pixmap, each unit becomes 48 divided by
    // kToolBarGrid pixels, separately along each axis.
    painter.scale(size.width() / kToolBarGrid, size.height() / kToolBarGrid);
    for (const ToolBarShape &shape : shapes)
        Paint(painter, shape);
    painter.restore();
}

QIcon ToolBarIcon(ToolBarImage image) {
    return QIcon(new PaintedIcon(image));
}

} // namespace ktr::app
