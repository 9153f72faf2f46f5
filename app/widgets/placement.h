// Showing a window where it belongs.
#pragma once

#include <QPoint>
#include <QWidget>

namespace durafin::app {

// Shows a window at a fixed place every time it opens (a window manager may place a window
// of its own accord when it is shown, so it is moved again once shown), above the others.
void show_at(QWidget* window, QPoint top_left);

}  // namespace durafin::app
