// Printing a window's picture and the font the text reports are printed in.
#pragma once

#include <QFont>
#include <QWidget>

namespace durafin::app {

// "打印屏幕": the print dialog, then the window as an image; a cancelled dialog prints nothing.
void print_screen(QWidget* window);

// Fixed pitch, a Chinese character two Latin characters wide, based on `base`.
QFont fixed_report_font(QFont base);

}  // namespace durafin::app
