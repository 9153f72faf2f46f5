#include "cli/png_output.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <stdexcept>

#include "render/drawing_painter.h"

namespace durafin::cli {

void with_offscreen_gui(const std::function<void()>& body) {
    int argc = 1;
    char name[] = "durafin-cli";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules("*.warning=false");  // Qt's own notes are no messages of the command
    QGuiApplication gui(argc, argv);
    body();
}

void write_png(const Drawing& drawing, int width, int height, const std::string& path) {
    QImage img = render::image(drawing, width, height);
    if (!img.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("无法写入图像文件" + path);
}

}  // namespace durafin::cli
