/*
 * Answers code lookups from a map of the all-stocks table that entries_ holds, built by the loader
 * lambda and keyed by code. Name and price lookups both go through find, so an unlisted code gives
 * the code itself or 0. The search test and the filter list are static and use no table.
 */
#include "core/reference/stock_list.h"

#include "core/common/pinyin.h"
#include "core/common/text.h"
#include "core/tables/record.h"

namespace durafin::reference {

// The first row of each code in CODE order wins, as a locate on the index finds it.
StockList::StockList(tables::Database& db)
    : entries_(db, tables::table_def("allstocks"), [](tables::Database& d) {
          std::unordered_map<std::string, Entry> m;
          for (const tables::Record& r : d.select(tables::table_def("allstocks"), "CODE"))
              m.try_emplace(r.text("CODE"), Entry{r.text("NAME"), r.number("PRICE")});
          return m;
      }) {}

std::string StockList::code_to_name(const std::string& code) {
    const Entry* e = find(code);
    return e ? e->name : code;
}

double StockList::code_to_price(const std::string& code) {
    const Entry* e = find(code);
    return e ? e->price : 0.0;
}

const StockList::Entry* StockList::find(const std::string& code) {
    const auto& m = entries_.get();
    // Only trailing blanks are trimmed from the asked code, so "600000 " finds the entry of
    // "600000" but " 600000" does not.
    auto it = m.find(trim_right(code));
    return it == m.end() ? nullptr : &it->second;
}

const std::vector<std::string>& StockList::code_filters() {
    static const std::vector<std::string> items = {"0*", "00*", "05*", "07*", "08*", "1*", "2*", "3*", "4*",
                                                   "5*", "6*",  "60*", "7*",  "70*", "8*", "9*", "*",  ""};
    return items;
}

bool StockList::matches(const std::string& code, const std::string& name, const std::string& typed) {
    const std::string wanted = to_lower_ascii(trim(typed));
    if (wanted.empty()) return false;
    // For typed " PA " the search is "pa": code "pa01" matches as a prefix, while a name matches
    // when the text appears anywhere in it or in its pinyin initials.
    return to_lower_ascii(trim(code)).starts_with(wanted) || to_lower_ascii(name).find(wanted) != std::string::npos ||
           initials_contain(name, wanted);
}

}  // namespace durafin::reference
