// durafin-screens INSTALLATION OUT_DIR [ACCOUNT [PASSWORD]]: writes a PNG of each window of
// the desktop program, drawn offscreen, logging into the demo account unless told otherwise.
#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/gui_prompter.h"
#include "app/screens.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::cerr << "usage: durafin-screens INSTALLATION OUT_DIR [ACCOUNT [PASSWORD]]\n";
        return 2;
    }
    std::string installation = argv[1], out_dir = argv[2];
    std::string account = argc > 3 ? argv[3] : "示范帐户";
    std::string password = argc > 4 ? argv[4] : "";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    durafin::app::install_chinese_translations(app);
    try {
        for (const auto& file : durafin::app::write_screens(installation, out_dir, account, password))
            std::cout << file.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "durafin-screens: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
