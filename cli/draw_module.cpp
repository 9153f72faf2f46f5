// The drawing module's side of cli/draw_module.h: Qt paints the core's drawings and report lines.
#include "cli/draw_module.h"

#include <QImage>

#include <stdexcept>

#include "cli/offscreen_gui.h"
#include "render/drawing_painter.h"
#include "render/line_printer.h"

namespace durafin::cli {

namespace {

void write_png(const Drawing& drawing, int width, int height, const std::string& path) {
    with_offscreen_gui([&] {
        QImage img = render::image(drawing, width, height);
        if (!img.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("无法写入图像文件" + path);
    });
}

void write_pdf(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    with_offscreen_gui([&] { render::write_pdf(file, lines); });
}

const DrawModule kModule{kDrawModuleInfo.version, write_png, write_pdf};

}  // namespace

}  // namespace durafin::cli

extern "C" __attribute__((visibility("default"))) const durafin::cli::DrawModule* durafin_draw_module() {
    return &durafin::cli::kModule;
}
