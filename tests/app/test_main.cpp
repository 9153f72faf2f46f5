// The windows need a QApplication; the tests draw offscreen, also when gtest lists them.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/gui_prompter.h"
#include "app/widgets/placement.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    durafin::app::install_chinese_translations(app);
    durafin::app::place_windows(app);          // windows open where the program puts them
    QStandardPaths::setTestModeEnabled(true);  // remembered window layouts stay out of the user's settings
    QSettings().clear();                       // and every run starts from none
    return RUN_ALL_TESTS();
}
