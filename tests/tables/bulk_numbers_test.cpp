// Number fields of many rows written in one UPDATE: only the listed rows change, each with
// its own values, bit for bit; rows out of row-id order are refused before anything is written.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/tables/bulk_numbers.h"
#include "support/book.h"

namespace durafin::tables {
namespace {

TEST(BulkNumbers, WritesOnlyTheListedRowsTheirOwnValues) {
    test::Book b;
    Database& db = *b.db;
    std::vector<Fund2Row> rows(7);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].pycode = "tz" + std::to_string(i), rows[i].l_price = 1.5, rows[i].dmoney = 100.0 * i;
        save_row(db, rows[i]);
    }
    NumberRows changes{{"DMONEY", "L_PRICE"}, {}, {}};
    changes.add(rows[1].row_id, {0.1 + 0.2, 1.0 / 3});
    changes.add(rows[2].row_id, {-12.5, 2.5e9});
    changes.add(rows[5].row_id, {123456789.01, 1.2345});
    db.command([&] { write_numbers(db, Fund2Row::def(), changes); });
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        Fund2Row want = rows[i];
        if (i == 1) want.dmoney = 0.1 + 0.2, want.l_price = 1.0 / 3;
        if (i == 2) want.dmoney = -12.5, want.l_price = 2.5e9;
        if (i == 5) want.dmoney = 123456789.01, want.l_price = 1.2345;
        EXPECT_EQ(b.reread(rows[i]), want);
    }
}

TEST(BulkNumbers, RefusesRowsOutOfOrderOrWithoutValues) {
    test::Book b;
    Database& db = *b.db;
    Fund2Row r;
    r.dmoney = 7;
    save_row(db, r);
    Fund2Row s = r;
    s.row_id = 0;
    save_row(db, s);
    NumberRows backwards{{"DMONEY"}, {s.row_id, r.row_id}, {1, 2}};
    EXPECT_THROW(write_numbers(db, Fund2Row::def(), backwards), std::invalid_argument);
    NumberRows short_of_values{{"DMONEY", "L_PRICE"}, {r.row_id}, {1}};
    EXPECT_THROW(write_numbers(db, Fund2Row::def(), short_of_values), std::invalid_argument);
    EXPECT_EQ(b.reread(r).dmoney, 7);
    EXPECT_EQ(b.reread(s).dmoney, 7);
}

}  // namespace
}  // namespace durafin::tables
