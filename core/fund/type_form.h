// The page "投资类型定义": the list of investment types and the box that edits the selected
// one. Each edit is saved at once with its rule applied (the fee per day and per year
// follow each other, unticking the fixed fee clears it, a guarantee implies a minimum
// holding time); leaving the page makes sure the default type exists and every code is in
// lower case. "检测冲突" only reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/prompter.h"
#include "core/fund/investment_types.h"
#include "core/tables/database.h"

namespace durafin::fund {

inline constexpr const char* kDefaultTypeAdded = "缺少缺省类型y, 系统已自动补上";
inline constexpr const char* kDuplicateType = "投资类型码重复,请修改";
inline constexpr const char* kCheckEnd = "检测结束！";

class TypeForm {
public:
    TypeForm(tables::Database& db, Prompter& prompter);

    // The grid: every type in its natural order.
    std::vector<InvestmentType> types();
    // When the page is shown: the type "x" is selected when there is one, else the first.
    void show();
    void select(std::int64_t row_id);
    // The selected type as stored (an empty type when there is none).
    InvestmentType current();
    std::int64_t selected() const { return selected_; }

    // An edit of one field of the selected type, typed as text ("C1" "0", "E2" "1.5"),
    // with the field's rule, then saved. Bad text throws FieldValueError naming the field.
    void set(const std::string& field, const std::string& text);
    // "插入新类型": an empty type, selected.
    void insert_new();
    // "删除类型": the selected type.
    void remove();
    // Leaving the page: the default type when missing (with its message), codes in lower case.
    void leave_page();
    // "检测冲突" on the selected type: each finding, then the end message.
    void check();

private:
    void save(InvestmentType& t);

    tables::Database& db_;
    Prompter& prompter_;
    std::int64_t selected_ = 0;
};

}  // namespace durafin::fund
