// Showing a window where it belongs.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QWidget>

namespace durafin::app {

// Shows a window at a fixed place every time it opens, above the others: `top_left` is
// the corner of the window's own area (the window manager's frame lies around it).
void show_at(QWidget* window, QPoint top_left);

// Puts a window in the middle of its screen (the login and main windows).
void centre_on_screen(QWidget* window);

// From now on, a window the program shows for the first time opens beside the window that
// opened it (a little below and to the right of that window's corner) unless it was put
// somewhere already, and every window, each time it is shown, is kept inside its screen:
// never beyond its bottom or right edge.
void place_windows(QApplication& app);

}  // namespace durafin::app
