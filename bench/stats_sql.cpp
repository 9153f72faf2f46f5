// Prints the statements of every distinct statistics choice as SQLite runs them, for
// bench/stats_compare.sh to time in sqlite3: one line per choice, "kind content profit",
// a tab, the grid's statement, a tab and the chart's ("" for the history and the pairs).
// Choices whose statements another choice already has are left out.
#include <iostream>
#include <set>
#include <string>

#include "core/analysis/statistics.h"

namespace {

std::string one_line(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\t') c = ' ';
    return s;
}

}  // namespace

int main() {
    using namespace durafin;
    std::set<std::string> seen;
    for (int kind = 0; kind < 4; ++kind)
        for (int content = 0; content < 4; ++content)
            for (int profit = 0; profit < 4; ++profit) {
                const analysis::StatsChoice c{kind, content, profit};
                const analysis::StatsSql sql = analysis::build_sql(c);
                if (!seen.insert(sql.grid).second) continue;
                std::cout << kind << ' ' << content << ' ' << profit << '\t'
                          << one_line(tables::translate_sql(sql.grid)) << '\t'
                          << (analysis::chart_of(c) ? one_line(tables::translate_sql(sql.chart)) : "") << '\n';
            }
}
