/*
 * Sets up and tears down the demo-book fixture: a fresh installation, a logged-in main window, and
 * a final check that the scripted prompter used every message.
 */
#include "app/demo_main_window.h"

#include <QCoreApplication>
#include <QEvent>

#include "core/tables/installation.h"

namespace durafin::app {

void DemoMainWindowTest::SetUp() {
    tables::create_installation(dir.path(), true);
    login = std::make_unique<shell::Login>(dir.path(), prompter, clock);
    main = new TForm7(login->log_in(tables::kDemoAccount, ""));
    main->show();
}

void DemoMainWindowTest::TearDown() {
    if (main) main->close();
    // Deletes objects queued with deleteLater now rather than leaving them to a later event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prompter.all_used()) << "an expected message was not shown";
}

}  // namespace durafin::app
