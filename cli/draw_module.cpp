// The drawing module's side of cli/draw_module.h: Qt paints the core's drawings and report lines.
#include "cli/draw_module.h"

#include <QImage>

#include <functional>
#include <stdexcept>

#include "cli/offscreen_gui.h"
#include "render/drawing_painter.h"
#include "render/line_printer.h"

namespace durafin::cli {

namespace {

// Runs `work` in an offscreen GUI application; an error's text goes to `error`.
bool painted(const std::function<void()>& work, std::string& error) {
    try {
        with_offscreen_gui(work);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool write_png(const Drawing& drawing, int width, int height, const std::string& path, std::string& error) {
    return painted(
        [&] {
            QImage img = render::image(drawing, width, height);
            if (!img.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("无法写入图像文件" + path);
        },
        error);
}

bool write_pdf(const std::filesystem::path& file, const std::vector<std::string>& lines, std::string& error) {
    return painted([&] { render::write_pdf(file, lines); }, error);
}

const DrawModule kModule{kDrawModuleInfo.version, write_png, write_pdf};

}  // namespace

}  // namespace durafin::cli

extern "C" __attribute__((visibility("default"))) const durafin::cli::DrawModule* durafin_draw_module() {
    return &durafin::cli::kModule;
}
