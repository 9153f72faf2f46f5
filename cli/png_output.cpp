#include "cli/png_output.h"

#include <QImage>

#include <stdexcept>

#include "render/drawing_painter.h"

namespace durafin::cli {

void write_png(const Drawing& drawing, int width, int height, const std::string& path) {
    QImage img = render::image(drawing, width, height);
    if (!img.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("无法写入图像文件" + path);
}

}  // namespace durafin::cli
