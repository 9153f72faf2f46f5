// The futures margin calculator: the margin ratio of a security type whose exchange sets
// the margin as an amount per lot, from that amount, the units of a lot and a market price.
#pragma once

#include <string>

#include "core/common/prompter.h"
#include "core/tables/database.h"

namespace durafin::reference {

inline constexpr const char* kMarginCaption = "期货保证金计算";
inline constexpr const char* kMarginNote =
    "如果保证金按交易额的比率确定，则在类型设置窗口直接填写比率就行了。如果是每个交易单位多少钱，则要在通过此窗口设置";
inline constexpr const char* kMarginHelp =
    "有些期货或margin交易不考虑交易对象市价，而用本系统输入市价是必要的，因为有它可以评价风险。"
    "每手保证金和每手交易单位一样时，市价越大，杠杆倍数--保证金比率的倒数--越大，交易风险越大。";
inline constexpr const char* kMarginZero = "每手包含交易单位数量和市价不能为0";
inline constexpr const char* kMarginNotPositive = "保证金比率必须是大于0的数";

// The box text of a ratio: the first 5 characters of its general format where that shows
// it (0.01 up to 10000), else its general format to 4 significant digits. The ratio is the
// decimal value of the division, so that a ratio exact to the digits shown (0.12, 0.03)
// is shown, and stored, as exactly that.
std::string margin_ratio_text(double ratio);

class MarginForm {
public:
    MarginForm(tables::Database& db, Prompter& prompter) : db_(db), prompter_(prompter) {}

    long long per_lot = 1500, units = 10, price = 3000;
    std::string ratio = "0.05";
    std::string type_label;  // the type's name followed by its code

    // Shows the current type (its name and code) beside the inputs.
    void show_type(const std::string& lx);
    // "计算": the box gets the ratio's text; units or price 0 stops with its message.
    void calculate();
    // "确定退出": the box's number goes into the type's margin ratio; a box that is not a
    // number above 0 stops with its message and nothing is stored. One command.
    void store(const std::string& lx);

private:
    tables::Database& db_;
    Prompter& prompter_;
};

}  // namespace durafin::reference
