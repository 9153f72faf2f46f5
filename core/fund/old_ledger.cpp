/*
 * Copies a ledger from the older table files into the Fund2 table. It finds fund.db and fund.px in
 * the data folder whatever the case of their names, asks the user, and reads the whole old table
 * before touching anything. Then, inside a single database command, it empties the current table
 * and inserts each old record that converts, counting copied and skipped rows.
 */
#include "core/fund/old_ledger.h"

#include "core/common/text.h"
#include "core/tables/paradox_file.h"
#include "core/tables/rows.h"

namespace durafin::fund {

namespace fs = std::filesystem;

namespace {

// The file of this name in the folder, whatever the case of its letters.
std::optional<fs::path> find_file(const fs::path& dir, const std::string& name) {
    // The error_code form means a missing or unreadable folder gives an empty walk and nullopt
    // rather than an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (to_lower_ascii(entry.path().filename().string()) == name) return entry.path();
    return std::nullopt;
}

// A row of the old table as a ledger row; false when a value does not convert.
bool convert(const tables::ParadoxRecord& old, bool with_numbers, tables::Record& row) {
    try {
        for (const auto& [name, value] : old) {
            const int i = row.def().field_index(name);
            // Old fields that the new table lacks are dropped. "num" is skipped in any letter case
            // unless numbers are kept.
            if (i < 0 || (!with_numbers && to_lower_ascii(name) == "num")) continue;
            row.set_cell(static_cast<size_t>(i), value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::optional<ImportCount> import_old_ledger(tables::Database& db, Prompter& prompter, const fs::path& data_dir,
                                             const std::string& old_version) {
    const std::optional<fs::path> table = find_file(data_dir, "fund.db");
    if (!table || !find_file(data_dir, "fund.px"))
        stop_with(prompter, "旧文件fund.db和fund.px至少一个找不到, 如果确实要拷贝数据，请把这两个文件copy到" +
                                data_dir.string() + "再作此操作!");
    // The old table is read only after a Yes, and before the current rows are emptied.
    if (!prompter.ask_default_no(kImportQuestion)) return std::nullopt;
    const tables::ParadoxTable old = tables::read_paradox(*table);
    ImportCount count;
    db.command([&] {
        db.empty(tables::Fund2Row::def());
        for (const tables::ParadoxRecord& r : old.records) {
            tables::Record row(tables::Fund2Row::def());
            // Only the exact version string "1.2" keeps the old Num values.
            if (!convert(r, old_version == "1.2", row)) {
                ++count.skipped;
                continue;
            }
            db.insert(row);
            ++count.copied;
        }
    });
    // The reminder is shown after the command, whatever the skipped count.
    prompter.inform("如果以上操作成功，以防以后误操作覆盖新文件，请将文件夹" + data_dir.string() +
                    "中旧文件fund.* 移到其他目录或删除。");
    return count;
}

}  // namespace durafin::fund
