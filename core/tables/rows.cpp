/*
 * Converts the typed rows to and from catalogue Records through Cells, a cursor that reads or
 * writes one cell after another. Each from_record and to_record must therefore list its fields in
 * exactly the table's order, with matching types, or std::get throws bad_variant_access. Numbers
 * read back through checked_number, so a stored infinity or NaN is refused. Writes go through
 * Record::set_cell, so the catalogue's cuts and checks apply. Each def() looks its table up once
 * and keeps the reference in a function-local static.
 */
#include "core/tables/rows.h"

#include <cmath>
#include <variant>

#include "core/common/numbers.h"

namespace durafin::tables {

double checked_number(const TableDef& t, size_t field, std::int64_t row_id, double v) {
    // Infinity and NaN are refused, and any finite value passes unchanged.
    if (!std::isfinite(v))
        throw FieldValueError("表" + t.file + "第" + std::to_string(row_id) + "号记录的字段" + t.fields[field].name +
                              "不是有效的数值: " + general_format(v));
    return v;
}

namespace {

// Reads and writes the cells of a record in table order.
class Cells {
public:
    // Built from a const Record, w_ stays null, so only the reading members may be used. The
    // Record& constructor enables put.
    explicit Cells(const Record& r) : r_(&r) {}
    explicit Cells(Record& r) : r_(&r), w_(&r) {}

    std::string text() { return std::get<std::string>(r_->cell(i_++)); }
    double number() {
        // i_ advances only after the check, so a refusal names the field actually being read.
        const double v = checked_number(r_->def(), i_, r_->row_id(), std::get<double>(r_->cell(i_)));
        ++i_;
        return v;
    }
    int integer() { return static_cast<int>(std::get<std::int64_t>(r_->cell(i_++))); }
    bool boolean() { return std::get<std::int64_t>(r_->cell(i_++)) != 0; }
    // A date reads as the next text cell parsed as yyyy-mm-dd.
    Date date() { return Date::parse(text()); }

    // Every put goes through set_cell, so the table's widths and ranges apply as the Record is
    // built.
    void put(const std::string& v) { w_->set_cell(i_++, v); }
    void put(double v) { w_->set_cell(i_++, v); }
    void put(int v) { w_->set_cell(i_++, std::int64_t{v}); }
    void put(bool v) { w_->set_cell(i_++, std::int64_t{v ? 1 : 0}); }
    void put(const Date& v) { w_->set_cell(i_++, v.iso()); }

private:
    const Record* r_;
    Record* w_ = nullptr;
    size_t i_ = 0;
};

}  // namespace

const TableDef& Tr2Row::def() {
    // The reference is looked up on the first call and reused afterwards.
    static const TableDef& t = table_def("tr2");
    return t;
}

Tr2Row Tr2Row::from_record(const Record& r) {
    Cells c(r);
    Tr2Row x;
    x.row_id = r.row_id();
    x.wth = c.text(), x.qsdm = c.text(), x.qs = c.text(), x.gddm = c.text(), x.zjzh = c.text();
    x.code = c.text(), x.name = c.text(), x.amt = c.number(), x.price1 = c.number(), x.date1 = c.date();
    x.price2 = c.number(), x.date2 = c.date(), x.cost1 = c.number(), x.cost2 = c.number();
    x.income = c.number(), x.inc = c.number(), x.per = c.number(), x.note = c.text(), x.sxf = c.number();
    x.yhs = c.number(), x.cj_dh = c.text(), x.zk_rate = c.number(), x.lxm = c.text(), x.bs = c.integer();
    x.birate = c.number(), x.lx = c.text();
    return x;
}

Record Tr2Row::to_record() const {
    // The Record starts with every field at its default, and each put then overwrites one field in
    // table order.
    Record r(def());
    r.set_row_id(row_id);
    Cells c(r);
    c.put(wth), c.put(qsdm), c.put(qs), c.put(gddm), c.put(zjzh), c.put(code), c.put(name), c.put(amt);
    c.put(price1), c.put(date1), c.put(price2), c.put(date2), c.put(cost1), c.put(cost2), c.put(income);
    c.put(inc), c.put(per), c.put(note), c.put(sxf), c.put(yhs), c.put(cj_dh), c.put(zk_rate), c.put(lxm);
    c.put(bs), c.put(birate), c.put(lx);
    return r;
}

const std::string& Tr2Row::columns() {
    // The row id comes first, then the table's column list, so a select over these columns puts
    // rowid ahead of the fields.
    static const std::string c = "rowid, " + def().column_list();
    return c;
}

const TableDef& Fund2Row::def() {
    static const TableDef& t = table_def("fund2");
    return t;
}

Fund2Row Fund2Row::from_record(const Record& r) {
    Cells c(r);
    Fund2Row x;
    x.row_id = r.row_id();
    x.dt = c.date(), x.zjzh = c.text(), x.pycode = c.text(), x.name = c.text(), x.input = c.number();
    x.xabc = c.text(), x.unit = c.number(), x.inc = c.number(), x.price = c.number(), x.fund = c.number();
    x.per = c.number(), x.l_price = c.number(), x.dmoney = c.number(), x.sz = c.number(), x.shz = c.number();
    x.note = c.text(), x.b1 = c.text(), x.czxh = c.integer(), x.num = c.integer(), x.qsdm = c.text();
    return x;
}

Record Fund2Row::to_record() const {
    Record r(def());
    r.set_row_id(row_id);
    Cells c(r);
    c.put(dt), c.put(zjzh), c.put(pycode), c.put(name), c.put(input), c.put(xabc), c.put(unit), c.put(inc);
    c.put(price), c.put(fund), c.put(per), c.put(l_price), c.put(dmoney), c.put(sz), c.put(shz), c.put(note);
    c.put(b1), c.put(czxh), c.put(num), c.put(qsdm);
    return r;
}

const TableDef& AccountRow::def() {
    static const TableDef& t = table_def("z");
    return t;
}

AccountRow AccountRow::from_record(const Record& r) {
    Cells c(r);
    AccountRow x;
    x.row_id = r.row_id();
    // The now flag reads as any non-zero integer, and put writes it back as 1 or 0.
    x.user_name = c.text(), x.user_password = c.text(), x.subdir = c.text(), x.now = c.boolean();
    return x;
}

Record AccountRow::to_record() const {
    Record r(def());
    r.set_row_id(row_id);
    Cells c(r);
    c.put(user_name), c.put(user_password), c.put(subdir), c.put(now);
    return r;
}

}  // namespace durafin::tables
