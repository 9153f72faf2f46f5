/*
 * Book opens a real installation database in a temporary folder and attaches the demo account; the
 * helpers append rows, as text or as typed holdings rows, and dump the holdings table.
 */
#include "support/book.h"

namespace durafin::test {

void add_row(tables::Database& db, const char* table, std::vector<std::pair<const char*, std::string>> values) {
    tables::Record r(tables::table_def(table));
    for (auto& [field, value] : values) r.set_text(field, value);
    db.insert(r);
}

std::string dump_tr2(tables::Database& db) {
    std::string s;
    for (const tables::Record& r : db.select(tables::table_def("tr2"), tables::kNaturalOrder)) {
        s += std::to_string(r.row_id());
        // Each line is the row id, then every field's text, each after a "|".
        for (size_t i = 0; i < r.def().fields.size(); ++i) s += "|" + cell_text(r.def().fields[i], r.cell(i));
        s += "\n";
    }
    return s;
}

Book::Book() {
    db = tables::Database::open(dir.path(), true);
    db->attach_account(dir.path() / "demo", true);
}

tables::Tr2Row Book::add(const std::string& wth, const std::string& qsdm, const std::string& zjzh,
                         const std::string& code, double amt, const std::string& cj_dh) {
    tables::Tr2Row r;
    r.wth = wth, r.qsdm = qsdm, r.zjzh = zjzh, r.code = code, r.amt = amt, r.cj_dh = cj_dh;
    // Cash rows (code xj) get prices 1, the cash name and gddm xj; any other code gets type a.
    r.lx = code == "xj" ? "xj" : "a";
    if (code == "xj") r.price1 = r.price2 = 1, r.name = r.lxm = "现金", r.gddm = "xj";
    tables::save_row(*db, r);
    return r;
}

}  // namespace durafin::test
