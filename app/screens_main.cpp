// durafin-screens INSTALLATION OUT_DIR [ACCOUNT [PASSWORD]]: writes a PNG of each window of
// the desktop program, drawn offscreen unless QT_QPA_PLATFORM says otherwise, logging into the
// demo account unless told otherwise.
// durafin-screens --book INSTALLATION OUT_DIR ACCOUNT: only the windows a large book tests.
#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/gui_prompter.h"
#include "app/screens.h"

int main(int argc, char** argv) {
    const bool book = argc > 1 && std::string(argv[1]) == "--book";
    if (book ? argc != 5 : argc < 3 || argc > 5) {
        std::cerr << "usage: durafin-screens INSTALLATION OUT_DIR [ACCOUNT [PASSWORD]]\n"
                     "       durafin-screens --book INSTALLATION OUT_DIR ACCOUNT\n";
        return 2;
    }
    const int first = book ? 2 : 1;
    std::string installation = argv[first], out_dir = argv[first + 1];
    std::string account = argc > first + 2 ? argv[first + 2] : "示范帐户";
    std::string password = argc > first + 3 ? argv[first + 3] : "";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    durafin::app::install_chinese_translations(app);
    try {
        const auto written = book ? durafin::app::write_book_screens(installation, out_dir, account)
                                  : durafin::app::write_screens(installation, out_dir, account, password);
        for (const auto& file : written) std::cout << file.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "durafin-screens: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
