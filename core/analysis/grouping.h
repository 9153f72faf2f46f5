// Which of the four optimisation groups each held code belongs to: groups.db keeps one
// record per code of the holdings, devision.DB one per security type (margin ratio 1 or
// more) or per type and code (futures and options varieties); the groups of the second
// can be copied into the first. Group 0 is riskless (cash), 3 the default.
#pragma once

#include <string>
#include <vector>

#include "core/common/prompter.h"
#include "core/reference/lookups.h"
#include "core/tables/database.h"

namespace durafin::analysis {

inline constexpr const char* kGroupingCaption = "为投资组合优化分组";
inline constexpr const char* kGroupsReady =
    "你已经适当地分组(上面每行序号为0,1,2或3)了吗?如果没有,请选No退出,分组好再操作.";
inline constexpr const char* kGroupOutOfRange = "组号只能是0,1,2或3";
inline constexpr const char* kGroupingExplanation =
    "组号为0到3: 0总是代表无风险资产(现金,国债); 1和2用于高风险资产,如不同的期货和期权品种,"
    "因其风险和相关性不同,应分在不同组; 3为缺省,用于其他相互关联的资产,如A股和股票基金。";

// The group a new record gets: 0 for cash, 3 for everything else.
int default_group(const std::string& code, const std::string& lx);

struct GroupRow {
    std::int64_t row_id = 0;
    int group = 0;
    std::string code, name, lx;
};
struct DevisionRow {
    std::int64_t row_id = 0;
    std::string lx, lxm, code, name;
    int group = 0;
};

class Grouping {
public:
    Grouping(tables::Database& db, reference::Lookups& lookups, Prompter& prompter);

    // On opening: a groups.db record for every code of the holdings that has none, and none
    // for a code no longer in the holdings.
    void refresh();
    // "从持仓文件再生": devision.DB rebuilt from the holdings.
    void regenerate();
    // "分组:由右确定左": after the question, each code takes the group of its type and code,
    // else of its type; a code with neither keeps its group. False when answered No.
    bool apply_right_to_left();

    // A group typed into a grid; a number outside 0..3 is refused with kGroupOutOfRange
    // (std::invalid_argument).
    void set_group(const GroupRow& row, int group);
    void set_group(const DevisionRow& row, int group);

    std::vector<GroupRow> groups();
    std::vector<DevisionRow> devisions();

private:
    tables::Database& db_;
    reference::Lookups& lookups_;
    Prompter& prompter_;
};

// Checks a typed group number.
int checked_group(int group);

}  // namespace durafin::analysis
