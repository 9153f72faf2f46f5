// The all-stocks list: code, name and latest price of every security the quote updates saw.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/tables/cached_table.h"

namespace durafin::reference {

class StockList {
public:
    explicit StockList(tables::Database& db);

    // The listed name, or the code itself when the code is not listed.
    std::string code_to_name(const std::string& code);
    // The listed price, or 0 when the code is not listed.
    double code_to_price(const std::string& code);

    struct Entry;
    // The listed entry of a code, or nullptr.
    const Entry* find(const std::string& code);

    // The filter items of the stock code window, in order; "*" is the initial one.
    static const std::vector<std::string>& code_filters();

    // The stock code window's search: `typed` (blanks around it ignored) finds a stock whose
    // code starts with it, whose name holds it, or whose name's pinyin initials hold it, case
    // ignored. An empty search finds nothing.
    static bool matches(const std::string& code, const std::string& name, const std::string& typed);

    struct Entry {
        std::string name;
        double price = 0;
    };

private:
    tables::CachedTable<std::unordered_map<std::string, Entry>> entries_;
};

}  // namespace durafin::reference
