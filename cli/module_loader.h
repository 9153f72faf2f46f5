// The modules durafin-cli loads on demand (drawing, Paradox tables): shared libraries of their
// own, so that a command that needs none of them starts without their libraries. A module lies
// beside the program in the build tree and under lib/durafin/ when installed.
#pragma once

#include <string>

namespace durafin::cli {

// What names a module: its file, its one exported function (returning its table of calls,
// whose first member is the version), the version of that table, and, for messages, what the
// module is and what needs it. The program and its modules pass C++ types to each other, so
// they must come from the same sources: a module of another version is refused.
struct ModuleInfo {
    const char* file;
    const char* entry;
    int version;
    const char* name;
    const char* needed_for;
};

// The module's table of calls, the module loaded (once a process) from beside the program,
// else from the installed lib folder; it stays loaded until the process ends. Throws std::runtime_error
// naming the places tried when it is missing, the loader's reason when it is broken, and the
// file when its version differs.
const void* load_module(const ModuleInfo& info);

// The same typed: Module is the table's struct, whose first member is `int version`.
template <class Module>
const Module& load_module(const ModuleInfo& info) {
    return *static_cast<const Module*>(load_module(info));
}

}  // namespace durafin::cli
