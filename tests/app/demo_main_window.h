// A fixture for window tests: the demo installation, logged into "示范帐户", with its main
// window shown. Every message a test expects must have been shown when it ends.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "app/shell/main_window.h"
#include "core/common/clock.h"
#include "core/common/prompter.h"
#include "core/shell/session.h"
#include "support/temp_dir.h"

namespace durafin::app {

class DemoMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    test::TempDir dir;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{Date(2026, 12, 12), 10, 0, 0}};
    std::unique_ptr<shell::Login> login;
    QPointer<TForm7> main;
};

}  // namespace durafin::app
