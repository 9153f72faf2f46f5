// durafin-cli's read_paradox: the reading is done by the Paradox module (cli/paradox_module.h),
// loaded the first time a command reads a Paradox table. This definition takes the place of
// core/tables/paradox_file.cpp's in the program: the linker takes a member of a static library
// only for a symbol still undefined, so pxlib's reader and libraries stay out of durafin-cli
// (which links with --as-needed). The desktop program and the tests link the reader directly.
#include "cli/paradox_module.h"

namespace durafin::tables {

ParadoxTable read_paradox(const std::filesystem::path& file) {
    const auto& module = cli::load_module<cli::ParadoxModule>(cli::kParadoxModuleInfo);
    ParadoxTable table;
    std::string error;
    if (!module.read_paradox(file, table, error)) throw ParadoxError(error);
    return table;
}

}  // namespace durafin::tables
