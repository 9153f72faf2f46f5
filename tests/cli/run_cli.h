// Runs the built durafin-cli and captures what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

namespace durafin::test {

struct CliResult {
    int code = -1;
    std::string out, err;
};

CliResult run_cli(const std::vector<std::string>& args);

}  // namespace durafin::test
