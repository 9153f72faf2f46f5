// The drawing module: the part of durafin-cli that paints with Qt (PNG pictures, PDF reports).
// It is a shared library of its own that the CLI loads only when a command draws
// (cli/png_output.cpp), so that every other command starts without loading Qt's libraries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/module_loader.h"
#include "core/common/drawing.h"

namespace durafin::cli {

inline constexpr ModuleInfo kDrawModuleInfo{"libdurafin_draw.so", "durafin_draw_module", 2, "绘图模块",
                                            "画PNG图和写PDF报告需要它"};

// What the module offers; each call paints inside its own offscreen GUI application and returns
// false with the reason in `error` when the file cannot be written. No exception crosses from
// the module into the program: the program carries its own C++ runtime (linked statically, for
// a quicker start) and the module Qt's shared one, and an exception must be caught by the
// runtime that threw it.
struct DrawModule {
    int version;
    bool (*write_png)(const Drawing& drawing, int width, int height, const std::string& path, std::string& error);
    bool (*write_pdf)(const std::filesystem::path& file, const std::vector<std::string>& lines, std::string& error);
};

}  // namespace durafin::cli

// The module's one exported symbol (named by kDrawModuleInfo.entry).
extern "C" const durafin::cli::DrawModule* durafin_draw_module();
