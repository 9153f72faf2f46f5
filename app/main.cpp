// durafin: the desktop program. It takes no command-line arguments and works on the
// installation in the current directory; the login window runs for the whole session.
#include <QApplication>

#include <sys/stat.h>

#include <filesystem>

#include "app/gui_prompter.h"
#include "app/shell/login_window.h"
#include "app/widgets/placement.h"
#include "core/common/clock.h"
#include "core/shell/session.h"

int main(int argc, char** argv) {
    // Everything written holds a private book's figures (reports, pictures, copies, link
    // files): files are made readable by their owner only, folders 0700.
    umask(077);
    QApplication app(argc, argv);  // arguments other than Qt's own are ignored
    // Window captions are the windows' own texts: no application display name is added.
    QApplication::setOrganizationName("Durafin");
    QApplication::setApplicationName("durafin");
    QApplication::setQuitOnLastWindowClosed(false);  // the login window alone ends the program
    durafin::app::install_chinese_translations(app);
    durafin::app::place_windows(app);

    durafin::app::GuiPrompter prompter;
    durafin::SystemClock clock;
    durafin::app::TForm1 login(std::filesystem::current_path(), prompter, clock);
    QObject::connect(&login, &durafin::app::TForm1::closed, &app, &QApplication::quit);
    login.show();
    return app.exec();
}
