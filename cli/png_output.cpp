#include "cli/png_output.h"

#include <dlfcn.h>

#include <stdexcept>

#include "cli/draw_module.h"

namespace durafin::cli {

namespace fs = std::filesystem;

namespace {

// The places the module may be, in the order tried: beside the program, then the installed
// lib folder, DURAFIN_DRAW_MODULE_DIR relative to the program's folder.
std::vector<fs::path> module_candidates() {
    std::error_code ec;
    const fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return {fs::path(kDrawModuleFile)};
    return {dir / kDrawModuleFile, (dir / DURAFIN_DRAW_MODULE_DIR / kDrawModuleFile).lexically_normal()};
}

const DrawModule& load_module() {
    const std::vector<fs::path> candidates = module_candidates();
    for (const fs::path& file : candidates) {
        if (!fs::exists(file)) continue;
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error("无法载入绘图模块" + file.string() + ": " + dlerror());
        using Entry = const DrawModule* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(handle, kDrawModuleEntry));
        const DrawModule* module = entry ? entry() : nullptr;
        if (!module || module->version != kDrawModuleVersion)
            throw std::runtime_error("绘图模块" + file.string() + "与本程序的版本不符");
        return *module;  // stays loaded until the process ends
    }
    std::string places;
    for (const fs::path& file : candidates) places += (places.empty() ? "" : " 或 ") + file.string();
    throw std::runtime_error("找不到绘图模块 (画PNG图和写PDF报告需要它): " + places);
}

// Loaded once a process; a failed load is tried again by the next call.
const DrawModule& drawing_module() {
    static const DrawModule* module = nullptr;
    if (!module) module = &load_module();
    return *module;
}

}  // namespace

void write_png(const Drawing& drawing, int width, int height, const std::string& path) {
    drawing_module().write_png(drawing, width, height, path);
}

void write_pdf(const fs::path& file, const std::vector<std::string>& lines) { drawing_module().write_pdf(file, lines); }

}  // namespace durafin::cli
