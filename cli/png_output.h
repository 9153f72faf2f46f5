// Drawings written as PNG files by the command-line tool.
#pragma once

#include <string>

#include "core/common/drawing.h"

namespace durafin::cli {

// The drawing painted on a width × height image saved as PNG; call inside with_offscreen_gui (cli/offscreen_gui.h).
void write_png(const Drawing& drawing, int width, int height, const std::string& path);

}  // namespace durafin::cli
