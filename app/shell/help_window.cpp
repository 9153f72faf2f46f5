#include "app/shell/help_window.h"

#include <QUrl>

#include "app/widgets/window_habits.h"
#include "core/tables/installation.h"

namespace durafin::app {

namespace fs = std::filesystem;

fs::path help_dir(const fs::path& installation_dir) {
    fs::path own = installation_dir / "help";
    return fs::is_directory(own) ? own : tables::shipped_help_dir();
}

void show_help_topic(QWidget* owner, Prompter& prompter, const fs::path& installation_dir, const std::string& topic) {
    fs::path page = help_dir(installation_dir) / (topic + ".html");
    if (!fs::is_regular_file(page)) {
        prompter.inform(std::string("缺少durafin.hlp文件，可在") + kProductSite + "下载最新版本");
        return;
    }
    auto* window = new HelpWindow(page, owner);
    window->show();
}

HelpWindow::HelpWindow(const fs::path& page, QWidget* owner) : QTextBrowser(owner) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("帮助");
    setOpenExternalLinks(true);
    setObjectName("help");
    resize(640, 520);
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
    setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

}  // namespace durafin::app
