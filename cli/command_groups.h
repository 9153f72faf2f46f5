// Which command groups durafin-cli builds for a command line.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/context.h"

namespace durafin::cli {

// Adds the command groups to the application. Building every group's options costs more than
// the rest of a short command's start, so when the command line names its command plainly
// (after global options only, no other command's name, no help) only that command's group is
// built; otherwise every group is, and the parse is the same either way.
void add_commands(CLI::App& app, Context& ctx, int argc, char** argv);

}  // namespace durafin::cli
