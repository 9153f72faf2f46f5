// Errors of the file system and of the database engine reach the user as Chinese sentences
// naming what failed, with the engine's detail after them.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/tables/error_text.h"

namespace durafin::tables {
namespace {

TEST(ErrorText, EnglishErrorsGetAChineseSentenceNamingTheFile) {
    const std::filesystem::filesystem_error missing("copy", "/a/durafin.db", "/b/durafin.db",
                                                    std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(error_text(missing), "文件操作失败: /a/durafin.db -> /b/durafin.db (No such file or directory)");

    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    try {
        db.exec("SELECT * FROM nosuch");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(error_text(e), "数据库操作失败: no such table: nosuch");
    }
    EXPECT_EQ(error_text(std::runtime_error("无法写入报告文件x")), "无法写入报告文件x");
}

}  // namespace
}  // namespace durafin::tables
