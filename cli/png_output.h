// Drawings written as PNG files by the command-line tool.
#pragma once

#include <functional>
#include <string>

#include "core/common/drawing.h"

namespace durafin::cli {

// Runs `body` inside a GUI application drawing offscreen, which the renderer needs.
void with_offscreen_gui(const std::function<void()>& body);

// The drawing painted on a width × height image saved as PNG; call inside with_offscreen_gui.
void write_png(const Drawing& drawing, int width, int height, const std::string& path);

}  // namespace durafin::cli
