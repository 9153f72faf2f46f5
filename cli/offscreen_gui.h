// Qt's painting (PNG pictures, PDF reports) needs a GUI application; the drawing module makes one that
// draws offscreen for as long as the work runs.
#pragma once

#include <functional>

namespace durafin::cli {

void with_offscreen_gui(const std::function<void()>& work);

}  // namespace durafin::cli
