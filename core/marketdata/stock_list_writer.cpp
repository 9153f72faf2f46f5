#include "core/marketdata/stock_list_writer.h"

#include <algorithm>

#include "core/common/text.h"
#include "core/tables/record.h"

namespace durafin::marketdata {

namespace {

// Whether a code has letters that folding changes; codes are nearly always digits.
bool has_upper(std::string_view code) {
    return std::any_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

size_t field_position(const tables::TableDef& t, const char* field) {
    return static_cast<size_t>(t.field_index(field));
}

}  // namespace

StockListWriter::StockListWriter(tables::Database& db)
    : db_(db),
      def_(tables::table_def("allstocks")),
      code_(field_position(def_, "CODE")),
      name_(field_position(def_, "NAME")),
      price_(field_position(def_, "PRICE")),
      row_(def_) {
    db.each(def_, "CODE", {}, [&](const tables::Record& r) {
        remember(std::get<std::string>(r.cell(code_)), r.row_id(), std::get<double>(r.cell(price_)));
    });
}

bool StockListWriter::put(const std::string& code, const std::string& name, double price, bool ignore_case) {
    if (code.empty()) return false;
    Entry* e = find(code, ignore_case);
    if (!e) {
        insert(code, name, price);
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

// A new row of the list, its values kept to the table's rules (text trimmed and cut to its
// width, the price within range) by the one record reused for every insert.
void StockListWriter::insert(const std::string& code, const std::string& name, double price) {
    row_.set_cell(code_, code);
    row_.set_cell(name_, name);
    row_.set_cell(price_, price);
    remember(std::get<std::string>(row_.cell(code_)), db_.insert(row_), price);
}

void StockListWriter::remember(const std::string& code, std::int64_t row_id, double price) {
    if (!exact_.try_emplace(code, entries_.size()).second) return;
    if (has_upper(code)) folded_.try_emplace(to_lower_ascii(code), entries_.size());
    entries_.push_back({row_id, price});
}

// Ignoring case, a code is found among the codes that are their own folded form (exact_)
// and those that fold to it (folded_); of two, the first in CODE order.
StockListWriter::Entry* StockListWriter::find(const std::string& code, bool ignore_case) {
    size_t at = kNone;
    if (!ignore_case) {
        at = position(exact_, code);
    } else {
        const std::string key = has_upper(code) ? to_lower_ascii(code) : code;
        at = std::min(position(exact_, key), position(folded_, key));
    }
    return at == kNone ? nullptr : &entries_[at];
}

size_t StockListWriter::position(const Positions& m, const std::string& code) {
    auto it = m.find(code);
    return it == m.end() ? kNone : it->second;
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
