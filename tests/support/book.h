// A real temporary installation database with one account attached, for the table tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/tables/database.h"
#include "core/tables/rows.h"
#include "support/temp_dir.h"

namespace durafin::test {

// Appends a row to any catalogue table, each value typed as text as the grids take it.
void add_row(tables::Database& db, const char* table, std::vector<std::pair<const char*, std::string>> values);

// Every holdings row, every field, in insertion order: for comparing the table before and
// after a command.
std::string dump_tr2(tables::Database& db);

struct Book {
    TempDir dir;
    std::unique_ptr<tables::Database> db;

    Book();
    // Appends a holdings row with the fields a test cares about.
    tables::Tr2Row add(const std::string& wth, const std::string& qsdm, const std::string& zjzh,
                       const std::string& code, double amt = 100, const std::string& cj_dh = "");
    // A typed row as it stands in the book now, read again by its row id.
    template <class Row>
    Row reread(const Row& r) const {
        return Row::from_record(*db->read(Row::def(), r.row_id));
    }
};

}  // namespace durafin::test
