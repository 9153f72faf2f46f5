#include "app/widgets/placement.h"

namespace durafin::app {

void show_at(QWidget* window, QPoint top_left) {
    window->move(top_left);
    window->show();
    window->move(top_left);
    window->raise();
    window->activateWindow();
}

}  // namespace durafin::app
