/*
 * Prints a window's current picture once the user accepts the print dialog.
 */
#include "app/widgets/printing.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace durafin::app {

void print_screen(QWidget* window) {
    QPrinter printer;
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter painter(&printer);
    const QPixmap shot = window->grab();
    // The shot is scaled to the page's printable area, keeping its proportions, and drawn from the
    // top-left corner.
    painter.drawPixmap(0, 0, shot.scaled(painter.viewport().size(), Qt::KeepAspectRatio));
}

}  // namespace durafin::app
