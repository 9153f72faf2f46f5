// Runs the built durafin-cli and captures what it printed and its exit code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace durafin::test {

struct CliResult {
    int code = -1;
    std::string out, err;
};

// Runs `program` (the built durafin-cli unless given) with `args`.
CliResult run_cli(const std::vector<std::string>& args, const std::string& program = DURAFIN_CLI);

// A fresh demo installation; `cli` runs a command on it in the demo account on 2026-12-12.
class DemoCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_cli({"init", home(), "--demo"}).code, 0); }
    std::string home() const { return (dir.path() / "i").string(); }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home(), "--account", "示范帐户", "--today", "2026-12-12"});
        return run_cli(args);
    }
    TempDir dir;
};

}  // namespace durafin::test
