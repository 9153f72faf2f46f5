// Typed holdings values that no recalculation could value are refused where they are typed
// (the CLI's table commands and the grids both type through the record).
#include <gtest/gtest.h>

#include "core/common/numbers.h"
#include "core/tables/record.h"
#include "core/tables/rows.h"
#include "core/tables/table.h"
#include "support/book.h"

namespace durafin::tables {
namespace {

TEST(HoldingEntry, RefusesAQuantityTimesPriceThatIsNoNumber) {
    struct Case {
        const char *amt, *price1, *price2;
        const char* refused;  // the field whose value is refused, "" when all are taken
    } cases[] = {
        {"3e38", "3e38", "0", "PRICE1"},  {"3e38", "1", "2", "PRICE2"},  // 6e38 at the current price
        {"-2e19", "2e19", "0", "PRICE1"},                                // -4e38
        {"1e19", "1e19", "1e19", ""},  // 1e38 is a number; the recalculation names the row
        {"3e38", "1", "0.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amt) + " " + c.price1 + " " + c.price2);
        Record r(Tr2Row::def());
        std::string refused;
        for (const auto& [field, value] : {std::pair{"AMT", c.amt}, {"PRICE1", c.price1}, {"PRICE2", c.price2}}) {
            try {
                r.set_typed(field, value);
            } catch (const FieldValueError& e) {
                refused = field;
                EXPECT_EQ(std::string(e.what()), std::string("表tr2.dbf的新记录的数量AMT×") + field +
                                                     "超出数值范围: " + general_format(std::stod(c.amt)) + "×" +
                                                     general_format(std::stod(value)));
                EXPECT_DOUBLE_EQ(r.number(field), 0);  // the refused value is not set
            }
        }
        EXPECT_EQ(refused, c.refused);
    }
    Record stock(table_def("allstocks"));  // other tables take any number in range
    stock.set_typed("PRICE", "3e38");
    EXPECT_DOUBLE_EQ(stock.number("PRICE"), 3e38);
}

TEST(HoldingEntry, AGridEditNamesItsRow) {
    test::Book b;
    Tr2Row r = b.add("", "01", "1001", "600000", 3e38);
    Table t(*b.db, "tr2", "");
    ASSERT_TRUE(t.locate("CODE", {"600000"}));
    try {
        t.set("PRICE2", "2");
        ADD_FAILURE() << "taken";
    } catch (const FieldValueError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "表tr2.dbf第" + std::to_string(r.row_id) + "号记录的数量AMT×PRICE2超出数值范围: 3e+38×2");
    }
    t.cancel();
    EXPECT_DOUBLE_EQ(b.reread(r).price2, 0);
}

}  // namespace
}  // namespace durafin::tables
