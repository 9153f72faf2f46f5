#include "cli/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

namespace durafin::cli {

namespace fs = std::filesystem;

namespace {

// The places the module may be, in the order tried: beside the program, then the installed
// lib folder, DURAFIN_MODULE_DIR relative to the program's folder.
std::vector<fs::path> module_candidates(const char* file) {
    std::error_code ec;
    const fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return {fs::path(file)};
    return {dir / file, (dir / DURAFIN_MODULE_DIR / file).lexically_normal()};
}

const void* open_module(const ModuleInfo& info) {
    const std::vector<fs::path> candidates = module_candidates(info.file);
    for (const fs::path& file : candidates) {
        if (!fs::exists(file)) continue;
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(std::string("无法载入") + info.name + file.string() + ": " + dlerror());
        using Entry = const void* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(handle, info.entry));
        const void* module = entry ? entry() : nullptr;
        if (!module || *static_cast<const int*>(module) != info.version)
            throw std::runtime_error(info.name + file.string() + "与本程序的版本不符");
        return module;
    }
    std::string places;
    for (const fs::path& file : candidates) places += (places.empty() ? "" : " 或 ") + file.string();
    throw std::runtime_error(std::string("找不到") + info.name + " (" + info.needed_for + "): " + places);
}

}  // namespace

const void* load_module(const ModuleInfo& info) {
    // Each module is loaded once a process; a failed load is tried again by the next call.
    static std::map<std::string, const void*> loaded;
    const void*& module = loaded[info.file];
    if (!module) module = open_module(info);
    return module;
}

}  // namespace durafin::cli
