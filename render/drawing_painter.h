// Paints a core drawing (rectangles, lines, texts in pixel coordinates) with QPainter.
#pragma once

#include <QImage>
#include <QPainter>

#include "core/common/drawing.h"

namespace durafin::render {

// The face of a text primitive of this point size (0: the default size).
QFont text_font(int size);

// Paints the primitives in their order; texts in a Chinese face, their top-left at (x, y).
void paint(QPainter& painter, const Drawing& drawing);

// The drawing on a new image of this size.
QImage image(const Drawing& drawing, int width, int height);

}  // namespace durafin::render
