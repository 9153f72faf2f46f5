/*
 * Writes PNG pictures and PDF reports through the drawing module, which load_module brings in on
 * the first call. Each writer turns the module's false return and its error text into a
 * std::runtime_error.
 */
#include "cli/png_output.h"

#include <stdexcept>

#include "cli/draw_module.h"

namespace durafin::cli {

namespace fs = std::filesystem;

namespace {

const DrawModule& drawing_module() { return load_module<DrawModule>(kDrawModuleInfo); }

}  // namespace

void write_png(const Drawing& drawing, int width, int height, const std::string& path) {
    std::string error;
    if (!drawing_module().write_png(drawing, width, height, path, error)) throw std::runtime_error(error);
}

void write_pdf(const fs::path& file, const std::vector<std::string>& lines) {
    std::string error;
    if (!drawing_module().write_pdf(file, lines, error)) throw std::runtime_error(error);
}

}  // namespace durafin::cli
