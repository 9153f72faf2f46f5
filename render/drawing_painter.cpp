/*
 * Paints each primitive of a Drawing in order with a one-pixel pen of its colour: rectangles
 * (filled when they carry a fill), lines, and texts laid in a fixed box at their top-left point;
 * image does the same on a new white image.
 */
#include "render/drawing_painter.h"

#include <algorithm>

namespace durafin::render {

namespace {

// A string QColor cannot parse gives an invalid colour.
QColor colour(const std::string& rgb) { return QColor(QString::fromStdString(rgb)); }

// A rectangle from (x1, y1) to (x2, y2) as the charts give it, the second corner outside it.
QRect corners(int x1, int y1, int x2, int y2) {
    // QRect's bottom-right is inclusive, so one is taken off the larger coordinates:
    // (10,10)-(20,20) becomes 10×10 pixels, from (10,10) to (19,19). The min and max calls accept
    // the corners in either order.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

}  // namespace

QFont text_font(int size) {
    QFont font("Noto Sans CJK SC");
    // A size of 0 or less uses kDefaultTextSize.
    font.setPointSize(size > 0 ? size : kDefaultTextSize);
    return font;
}

void paint(QPainter& painter, const Drawing& drawing) {
    for (const Primitive& p : drawing) {
        painter.setPen(QPen(colour(p.color), 1));
        switch (p.kind) {
            case Primitive::Kind::Rect:
                // The brush is set for every rectangle so that an earlier fill does not carry over
                // into an unfilled one.
                painter.setBrush(p.fill ? QBrush(colour(*p.fill)) : Qt::NoBrush);
                painter.drawRect(corners(p.x1, p.y1, p.x2, p.y2));
                break;
            case Primitive::Kind::Line: painter.drawLine(p.x1, p.y1, p.x2, p.y2); break;
            case Primitive::Kind::Text:
                painter.setFont(text_font(p.size));
                // The text is placed in a 400×40 box starting at its point, aligned top-left.
                painter.drawText(QRect(p.x, p.y, 400, 40), Qt::AlignLeft | Qt::AlignTop,
                                 QString::fromStdString(p.text));
                break;
        }
    }
}

QImage image(const Drawing& drawing, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled white before painting.
    img.fill(Qt::white);
    QPainter painter(&img);
    paint(painter, drawing);
    return img;
}

}  // namespace durafin::render
