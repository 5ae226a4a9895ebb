#include "app/qt/ToolBarImages.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace ktr::app {
namespace {

// Each image is drawn on a 24 by 24 grid.
constexpr qreal kGrid = 24;

void DrawOpen(QPainter &p) {
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x1a), 1));
    p.setBrush(QColor(0xe0, 0xb0, 0x40));
    p.drawPolygon(QPolygonF({{2, 5}, {9, 5}, {11, 7.5}, {21, 7.5}, {21, 19}, {2, 19}}));
    p.setBrush(QColor(0xf7, 0xd8, 0x80));
    p.drawPolygon(QPolygonF({{2, 19}, {5.5, 10.5}, {23, 10.5}, {19.5, 19}}));
}

void DrawStart(QPainter &p) {
    p.setPen(QPen(QColor(0x1b, 0x6b, 0x25), 1));
    p.setBrush(QColor(0x2e, 0x9d, 0x3a));
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{9, 6.5}, {9, 17.5}, {18, 12}}));
}

// A nine-pin serial connector, seen from the front.
void DrawComPort(QPainter &p) {
    p.setPen(QPen(QColor(0x2c, 0x3a, 0x4d), 1));
    p.setBrush(QColor(0x5a, 0x6f, 0x8c));
    QPainterPath shell;
    shell.addPolygon(QPolygonF({{1.5, 6.5}, {22.5, 6.5}, {19, 17.5}, {5, 17.5}}));
    shell.closeSubpath();
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int pin = 0; pin < 5; ++pin)
        p.drawEllipse(QPointF(6 + 3 * pin, 10), 1.1, 1.1);
    for (int pin = 0; pin < 4; ++pin)
        p.drawEllipse(QPointF(7.5 + 3 * pin, 14), 1.1, 1.1);
}

// A door with an arrow leading out.
void DrawExit(QPainter &p) {
    p.setPen(QPen(QColor(0x5a, 0x3a, 0x1a), 1));
    p.setBrush(QColor(0x9b, 0x6a, 0x3b));
    p.drawRect(QRectF(3.5, 2.5, 10, 19));
    p.setBrush(QColor(0xf0, 0xd0, 0x60));
    p.drawEllipse(QPointF(11.5, 12.5), 0.9, 0.9);
    p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 12), QPointF(21, 12));
    p.drawPolyline(QPolygonF({{17.5, 8}, {21.5, 12}, {17.5, 16}}));
}

class PaintedIcon final : public QIconEngine {
public:
    explicit PaintedIcon(ToolBarImage image) : image_(image) {}

    QIconEngine *clone() const override { return new PaintedIcon(image_); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(
            rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    // `size` is in device pixels: QIcon asks for the shown size times the pixel density.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(size.width() / kGrid, size.height() / kGrid);
            Draw(p);
        }
        if (mode != QIcon::Disabled) return pixmap;
        QStyleOption option;
        return QApplication::style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }

private:
    void Draw(QPainter &p) const {
        switch (image_) {
        case ToolBarImage::Open:
            return DrawOpen(p);
        case ToolBarImage::Start:
            return DrawStart(p);
        case ToolBarImage::ComPort:
            return DrawComPort(p);
        case ToolBarImage::Exit:
            return DrawExit(p);
        }
    }

    ToolBarImage image_;
};

} // namespace

QIcon ToolBarIcon(ToolBarImage image) {
    return QIcon(new PaintedIcon(image));
}

} // namespace ktr::app
