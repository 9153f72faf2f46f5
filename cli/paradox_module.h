// The Paradox module: the part of durafin-cli that reads old Paradox tables with pxlib. pxlib
// brings about fifteen libraries of its own (libgsf, GLib, libxml2, ICU, ...), so the CLI loads
// this module only when a command reads such a table (cli/paradox_reader.cpp) and every other
// command starts without them.
#pragma once

#include <filesystem>
#include <string>

#include "cli/module_loader.h"
#include "core/tables/paradox_file.h"

namespace durafin::cli {

inline constexpr ModuleInfo kParadoxModuleInfo{"libdurafin_paradox.so", "durafin_paradox_module", 1, "Paradox读取模块",
                                               "读取旧版的Paradox表需要它"};

// What the module offers: core/tables/paradox_file.h's read_paradox, which fills `table`, or
// returns false with the ParadoxError's text in `error`.
struct ParadoxModule {
    int version;
    bool (*read_paradox)(const std::filesystem::path& file, tables::ParadoxTable& table, std::string& error);
};

}  // namespace durafin::cli

// The module's one exported symbol (named by kParadoxModuleInfo.entry).
extern "C" const durafin::cli::ParadoxModule* durafin_paradox_module();
