// Printing a window's picture.
#pragma once

#include <QWidget>

namespace durafin::app {

// "打印屏幕": the print dialog, then the window as an image; a cancelled dialog prints nothing.
void print_screen(QWidget* window);

}  // namespace durafin::app
