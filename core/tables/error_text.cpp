/*
 * Turns a file-system error into a Chinese line naming its path (or both paths), prefixes
 * database-engine errors the same way, and passes any other exception's what() text through
 * unchanged.
 */
#include "core/tables/error_text.h"

#include <SQLiteCpp/Exception.h>

#include <filesystem>

namespace durafin::tables {

std::string error_text(const std::exception& e) {
    if (const auto* fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string files = fs_error->path1().string();
        if (!fs_error->path2().empty()) files += " -> " + fs_error->path2().string();
        return "文件操作失败: " + files + " (" + fs_error->code().message() + ")";
    }
    if (dynamic_cast<const SQLite::Exception*>(&e)) return std::string("数据库操作失败: ") + e.what();
    return e.what();
}

}  // namespace durafin::tables
