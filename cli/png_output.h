// Drawings written as PNG files and report lines as PDF files by the command-line tool. The
// painting is done by the drawing module (cli/draw_module.h), loaded the first time a command
// draws: from beside the program (the build tree), else from the installed lib folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/drawing.h"

namespace durafin::cli {

// The drawing painted on a width × height image saved as PNG.
void write_png(const Drawing& drawing, int width, int height, const std::string& path);

// The lines as a PDF file (A4), laid out as render/line_printer.h describes.
void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace durafin::cli
