// The names and codes of the two comparison indices and the chart's start date, kept in the
// installation's parameter table: a row named "s1name" holds the first index's name and
// the row after it its code, likewise "s2name"; "startp" holds the date box's text.
#pragma once

#include <optional>
#include <string>

#include "core/tables/database.h"

namespace durafin::analysis {

struct IndexNames {
    std::string s1name = "第一行指数名称", s1code = "代码";
    std::string s2name = "上证指数", s2code = "699001";
};

class ChartSettings {
public:
    explicit ChartSettings(tables::Database& db) : db_(db) {}

    // The four boxes as the table gives them; a missing row leaves its box's default.
    IndexNames indices();
    // "修改确认": each name row that exists gets its box, and the row after it the code
    // (a code row is added after a name row that has none). A missing name row is not made.
    void confirm(const IndexNames& boxes);

    // The date box's text kept from the last closing; none when never kept.
    std::optional<std::string> start_date();
    // Closing keeps the date box's text (the row is added when missing).
    void keep_start_date(const std::string& text);

private:
    tables::Database& db_;
};

}  // namespace durafin::analysis
