/*
 * Reads the two comparison index codes from the parameter table and writes index levels into the
 * newest Fund2 ledger row. write_from_stock_list chains these steps: codes(), then the stock
 * list's price for each code, then write().
 */
#include "core/reference/index_levels.h"

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/rows.h"

namespace durafin::reference {

namespace {

// The PARA of the row after the first row named `name`, when both are there.
void read_code(const std::vector<tables::Record>& all, const char* name, std::string& code) {
    // The i + 1 bound skips the last row, which has no successor; a name found only there leaves
    // the default code untouched.
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (trim(all[i].text("NAME")) == name) {
            code = trim(all[i + 1].text("PARA"));
            return;
        }
}

// Both 0 and kUnknownPrice mean "no level", so neither can overwrite a kept value.
bool known(double level) { return level != 0 && level != kUnknownPrice; }

}  // namespace

IndexCodes IndexLevels::codes() {
    IndexCodes c;
    const std::vector<tables::Record> all = db_.select(tables::table_def("parameter"), tables::kNaturalOrder);
    read_code(all, "s1name", c.first);
    read_code(all, "s2name", c.second);
    return c;
}

bool IndexLevels::write(double sz, double shz) {
    if (!known(sz) && !known(shz)) return false;
    bool written = false;
    db_.command([&] {
        std::vector<tables::Fund2Row> rows = tables::load_rows<tables::Fund2Row>(db_);
        if (rows.empty()) return;
        // The copy is compared with the original below, so a row whose levels are already equal is
        // not saved.
        tables::Fund2Row last = rows.back();
        if (known(sz)) last.sz = sz;
        if (known(shz)) last.shz = shz;
        if (last == rows.back()) return;
        save_row(db_, last);
        written = true;
    });
    return written;
}

bool IndexLevels::write_from_stock_list() {
    const IndexCodes c = codes();
    // trunc_whole drops the fraction, so 3456.78 becomes 3456.
    return write(static_cast<double>(trunc_whole(stocks_.code_to_price(c.first))),
                 static_cast<double>(trunc_whole(stocks_.code_to_price(c.second))));
}

}  // namespace durafin::reference
