// The holdings editor's commands besides the recalculation: copying a row, filling in
// missing names, and the one-time import of the older holdings file "tr0.dbf".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/prompter.h"
#include "core/reference/lookups.h"
#include "core/tables/rows.h"

namespace durafin::ledger {

// The editor's two views of the holdings table: the open rows in holdings order ("持仓文件")
// or the closed rows in closed order ("平仓文件").
enum class EditorView { Holdings, Closed };
const char* order_of(EditorView view);

// The total rows the holdings table holds, in holdings order: the last of each kind is the
// one the latest recalculation wrote.
std::vector<tables::Tr2Row> stored_totals(tables::Database& db);

// Appends a copy of a row: marks, broker, account, security, quantity, prices, dates,
// discount ratio and type name are copied, the two values recomputed from quantity and
// prices, everything else left at its default. One command; gives the new row id.
// A row id that is not in the table throws std::invalid_argument.
std::int64_t copy_row(tables::Database& db, std::int64_t row_id);

// Fills the empty names of the rows of a view, in its order: first every security name,
// then every broker name, then every type name, each from its lookup. A row whose lookup
// gives an empty text keeps it and is not taken again. One command; gives the number of
// fields filled.
int fill_names(tables::Database& db, reference::Lookups& lookups, EditorView view = EditorView::Holdings);

// The import's questions and messages; the data directory is part of their text.
std::string import_question(const std::filesystem::path& data_dir);
std::string import_missing_message(const std::filesystem::path& data_dir);
inline constexpr const char* kImportConfirm = "旧文件存在，按yes拷贝,否则退出。";
std::string import_done_message(const std::filesystem::path& data_dir);

struct ImportResult {
    int copied = 0;
    int skipped = 0;  // rows of tr0.dbf whose values did not convert
};

// Replaces every row of the holdings table with the rows of "tr0.dbf" in the account's
// data directory, after the two questions. Gives nothing when a question is not answered
// Yes; a missing tr0.dbf or tr0.mdx shows its message and stops (durafin::Stopped). A
// tr0.dbf that cannot be read, or lacks one of the copied fields, throws DbaseError and
// leaves the holdings untouched. One command.
std::optional<ImportResult> import_tr0(tables::Database& db, Prompter& prompter);

}  // namespace durafin::ledger
