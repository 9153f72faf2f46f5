#include "cli/offscreen_gui.h"

#include <QGuiApplication>
#include <QLoggingCategory>

namespace durafin::cli {

void with_offscreen_gui(const std::function<void()>& work) {
    int argc = 1;
    char name[] = "durafin-cli";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules("*.warning=false");  // Qt's own notes are no messages of the command
    QGuiApplication gui(argc, argv);
    work();
}

}  // namespace durafin::cli
