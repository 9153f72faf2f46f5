#include "cli/png_output.h"

#include "cli/draw_module.h"

namespace durafin::cli {

namespace fs = std::filesystem;

namespace {

const DrawModule& drawing_module() { return load_module<DrawModule>(kDrawModuleInfo); }

}  // namespace

void write_png(const Drawing& drawing, int width, int height, const std::string& path) {
    drawing_module().write_png(drawing, width, height, path);
}

void write_pdf(const fs::path& file, const std::vector<std::string>& lines) { drawing_module().write_pdf(file, lines); }

}  // namespace durafin::cli
