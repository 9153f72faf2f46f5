/*
 * Runs the address-book commands over addr.dbf and the fund ledger. Every changing command runs
 * inside db_.command, and entry() is the shared lookup: it throws std::invalid_argument for an
 * unknown row id, so a bad id ends the command before anything is written.
 */
#include "core/fund/address_book.h"

#include <map>
#include <stdexcept>

#include "core/common/text.h"
#include "core/fund/fund_ledger.h"
#include "core/tables/catalogue.h"
#include "core/tables/rows.h"

namespace durafin::fund {

namespace {

const tables::TableDef& book() { return tables::table_def("addr"); }

// An empty code is not a transfer; codes starting with "$" are transfers and are never renamed or
// added from the summary.
bool is_transfer(const std::string& code) { return !code.empty() && code[0] == '$'; }

}  // namespace

std::vector<tables::Record> AddressBook::entries(const std::string& order) { return db_.select(book(), order); }

tables::QueryResult AddressBook::listing(const std::string& order) {
    tables::QueryResult r;
    r.columns.push_back("_row");
    for (const tables::FieldDef& f : book().fields) r.columns.push_back(f.name);
    for (const tables::Record& e : entries(order)) {
        std::vector<tables::Cell> row{e.row_id()};
        // Cells follow the field order of the table definition, so column i + 1 of the listing is
        // field i.
        for (size_t i = 0; i < book().fields.size(); ++i) row.push_back(e.cell(i));
        r.rows.push_back(std::move(row));
    }
    return r;
}

tables::Record AddressBook::entry(std::int64_t row_id) {
    std::optional<tables::Record> r = db_.read(book(), row_id);
    if (!r) throw std::invalid_argument("通讯录没有第" + std::to_string(row_id) + "行");
    return *r;
}

int AddressBook::rename_ledger_rows(const std::string& code, const std::string& name) {
    int changed = 0;
    for (tables::Fund2Row& r : tables::load_rows<tables::Fund2Row>(db_)) {
        // Codes are compared trimmed; rows that already bear the name are neither saved again nor
        // counted.
        if (trim(r.pycode) != code || r.name == name) continue;
        r.name = name;
        tables::save_row(db_, r);
        ++changed;
    }
    return changed;
}

int AddressBook::names_from_book() {
    int changed = 0;
    db_.command([&] {
        std::map<std::string, std::string> names;  // the first entry of a code
        // Book codes are trimmed before use, so padded PYCODE values still match the trimmed
        // ledger codes.
        for (const tables::Record& e : entries()) names.emplace(trim(e.text("PYCODE")), e.text("NAME"));
        for (tables::Fund2Row& r : tables::load_rows<tables::Fund2Row>(db_)) {
            const std::string code = trim(r.pycode);
            if (code == kMarketCode || is_transfer(code)) continue;
            auto it = names.find(code);
            if (it == names.end() || r.name == it->second) continue;
            r.name = it->second;
            tables::save_row(db_, r);
            ++changed;
        }
    });
    return changed;
}

int AddressBook::names_for_entry(std::int64_t row_id) {
    int changed = 0;
    db_.command([&] {
        const tables::Record e = entry(row_id);
        changed = rename_ledger_rows(trim(e.text("PYCODE")), e.text("NAME"));
    });
    return changed;
}

int AddressBook::fill_from_summary(const tables::QueryResult& summary) {
    int added = 0;
    db_.command([&] {
        std::map<std::string, bool> listed;
        // A code never seen reads false, because operator[] inserts a default entry for it.
        for (const tables::Record& e : entries()) listed[trim(e.text("PYCODE"))] = true;
        for (size_t i = 0; i < summary.rows.size(); ++i) {
            const std::string code = trim(summary.text(i, "pycode"));
            if (code == kMarketCode || is_transfer(code) || listed[code]) continue;
            tables::Record e(book());
            e.set_text("PYCODE", code);
            e.set_text("NAME", summary.text(i, "name"));
            db_.insert(e);
            // Marking the code at once keeps a code that repeats in the summary from being added
            // twice.
            listed[code] = true;
            ++added;
        }
    });
    return added;
}

std::int64_t AddressBook::copy(std::int64_t row_id) {
    std::int64_t id = 0;
    db_.command([&] {
        const tables::Record from = entry(row_id);
        tables::Record e(book());
        // Only these six fields are carried over; any other field of the new entry keeps its
        // default.
        for (const char* field : {"PYCODE", "NAME", "TEL", "TEL2", "PC", "ADDR"}) e.set_text(field, from.text(field));
        id = db_.insert(e);
    });
    return id;
}

void AddressBook::remove(std::int64_t row_id) {
    db_.command([&] {
        // Called for its throw: a row id that does not exist stops the command with
        // std::invalid_argument before the delete.
        entry(row_id);
        db_.remove(book(), row_id);
    });
}

}  // namespace durafin::fund
