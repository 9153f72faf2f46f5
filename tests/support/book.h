// A real temporary installation database with one account attached, for the table tests.
#pragma once

#include <memory>

#include "core/tables/database.h"
#include "core/tables/rows.h"
#include "support/temp_dir.h"

namespace durafin::test {

struct Book {
    TempDir dir;
    std::unique_ptr<tables::Database> db;

    Book();
    // Appends a holdings row with the fields a test cares about.
    tables::Tr2Row add(const std::string& wth, const std::string& qsdm, const std::string& zjzh,
                       const std::string& code, double amt = 100, const std::string& cj_dh = "");
};

}  // namespace durafin::test
