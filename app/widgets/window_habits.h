// What users expect of the program's windows: Esc closes a dialog as its close button would,
// and a window comes back with the size, place and column widths it had when it last closed.
#pragma once

#include <QWidget>

namespace durafin::app {

// Esc closes the window.
void close_on_escape(QWidget* window);

// Remembers, in the user's settings, the column widths of the window's grids and, unless
// its place and size are fixed, its geometry. Restored now (geometry) and when the window
// is first shown (columns, once its grids have their columns); saved whenever it hides.
// Keyed by the window's object name. Gives true when a remembered place and size were restored.
enum class Remember { ColumnsOnly, Everything };
bool remember_layout(QWidget* window, Remember what);

}  // namespace durafin::app
