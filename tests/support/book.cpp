#include "support/book.h"

namespace durafin::test {

Book::Book() {
    db = tables::Database::open(dir.path(), true);
    db->attach_account(dir.path() / "demo", true);
}

tables::Tr2Row Book::add(const std::string& wth, const std::string& qsdm, const std::string& zjzh,
                         const std::string& code, double amt, const std::string& cj_dh) {
    tables::Tr2Row r;
    r.wth = wth, r.qsdm = qsdm, r.zjzh = zjzh, r.code = code, r.amt = amt, r.cj_dh = cj_dh;
    r.lx = code == "xj" ? "xj" : "a";
    if (code == "xj") r.price1 = r.price2 = 1, r.name = r.lxm = "现金", r.gddm = "xj";
    tables::save_row(*db, r);
    return r;
}

}  // namespace durafin::test
