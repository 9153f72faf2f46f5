// The Paradox module's side of cli/paradox_module.h: the core's reader, linked with pxlib.
#include "cli/paradox_module.h"

namespace durafin::cli {

namespace {

bool read_paradox(const std::filesystem::path& file, tables::ParadoxTable& table, std::string& error) {
    try {
        table = tables::read_paradox(file);
        return true;
    } catch (const tables::ParadoxError& e) {
        error = e.what();
        return false;
    }
}

const ParadoxModule kModule{kParadoxModuleInfo.version, read_paradox};

}  // namespace

}  // namespace durafin::cli

extern "C" __attribute__((visibility("default"))) const durafin::cli::ParadoxModule* durafin_paradox_module() {
    return &durafin::cli::kModule;
}
