// "拷贝数据" of the fund window: the ledger of an older program version (fund.db with its
// fund.px in the account's data directory) copied into Fund2.DB in place of its rows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/common/prompter.h"
#include "core/tables/database.h"

namespace durafin::fund {

inline constexpr const char* kImportQuestion =
    "此操作将把旧版文件fund.db中数据拷贝到fund2.DB，拷贝将删除现有数据。继续吗？";

struct ImportCount {
    int copied = 0;
    int skipped = 0;  // rows whose values do not convert
};

// Checks that both old files are there (a stop with its message otherwise), asks, reads the
// whole old table (a ParadoxError naming it when it cannot be read), then empties Fund2.DB
// and copies the rows in one command: every field by name, `Num` only from version "1.2".
// Gives nothing when the question was answered No.
std::optional<ImportCount> import_old_ledger(tables::Database& db, Prompter& prompter,
                                             const std::filesystem::path& data_dir, const std::string& old_version);

}  // namespace durafin::fund
