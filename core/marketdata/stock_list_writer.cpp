#include "core/marketdata/stock_list_writer.h"

#include "core/common/text.h"
#include "core/tables/record.h"

namespace durafin::marketdata {

StockListWriter::StockListWriter(tables::Database& db) : db_(db), def_(tables::table_def("allstocks")) {
    for (const tables::Record& r : db.select(def_, "CODE")) remember(r.text("CODE"), r.row_id(), r.number("PRICE"));
}

bool StockListWriter::put(const std::string& code, const std::string& name, double price, bool ignore_case) {
    if (code.empty()) return false;
    Entry* e = find(code, ignore_case);
    if (!e) {
        tables::Record r(def_);
        r.set_text("CODE", code);
        r.set_text("NAME", name);
        r.set_number("PRICE", price);
        remember(r.text("CODE"), db_.insert(r), price);
        return true;
    }
    if (price == 0 || price == e->price) return false;
    SQLite::Statement& st = db_.statement("UPDATE allstocks SET \"PRICE\" = ? WHERE rowid = ?");
    st.bind(1, price);
    st.bind(2, e->row_id);
    st.exec();
    db_.wrote(def_);
    e->price = price;
    return false;
}

void StockListWriter::remember(const std::string& code, std::int64_t row_id, double price) {
    if (!exact_.try_emplace(code, entries_.size()).second) return;
    folded_.try_emplace(to_lower_ascii(code), entries_.size());
    entries_.push_back({row_id, price});
}

StockListWriter::Entry* StockListWriter::find(const std::string& code, bool ignore_case) {
    auto& m = ignore_case ? folded_ : exact_;
    auto it = m.find(ignore_case ? to_lower_ascii(code) : code);
    return it == m.end() ? nullptr : &entries_[it->second];
}

int field_of(const tables::DbaseReader& file, const char* name) {
    const int i = file.field_index(name);
    if (i < 0) throw tables::DbaseError(file.path(), std::string("缺少字段") + name);
    return i;
}

double number_or_zero(const tables::DbaseReader& file, int record, int field) {
    return file.number(record, field).value_or(0);
}

}  // namespace durafin::marketdata
