// Quotes into the all-stocks list: which listed row a code finds, whole or ignoring case.
#include "core/marketdata/stock_list_writer.h"

#include <gtest/gtest.h>

#include "support/ledger_fixture.h"

namespace durafin::marketdata {
namespace {

// Each test starts from five allstocks rows priced 1. Two of them ("XY" and "xy") differ only in
// case, so a quote that ignores case has more than one row it could match.
class StockListWriterTest : public test::LedgerTest {
protected:
    void SetUp() override {
        // The table is emptied first so that it holds exactly the five codes below, and the
        // expected strings can then list every row.
        b.db->empty(tables::table_def("allstocks"));
        for (const char* code : {"600000", "XY", "xy", "Ab", "cd"})
            test::add_row(*b.db, "allstocks", {{"CODE", code}, {"NAME", "旧名"}, {"PRICE", "1"}});
    }
    // "CODE:PRICE" of every row in CODE order.
    std::string rows() {
        std::string s;
        // The expected strings show this CODE order as byte order: digits, then upper case, then
        // lower case, so "XY" comes before "cd".
        for (const tables::Record& r : b.db->select(tables::table_def("allstocks"), "CODE"))
            s += r.text("CODE") + ":" + r.text("PRICE") + " ";
        return s;
    }
};

TEST_F(StockListWriterTest, CodesMatchWholeOrIgnoringCaseTheFirstRowInCodeOrder) {
    struct Case {
        const char* code;
        bool ignore_case;
        bool added;
        const char* rows;
    } cases[] = {
        {"600000", false, false, "600000:2 Ab:1 XY:1 cd:1 xy:1 "},
        {"xY", true, false, "600000:1 Ab:1 XY:2 cd:1 xy:1 "},  // "XY" comes before "xy"
        {"xy", true, false, "600000:1 Ab:1 XY:2 cd:1 xy:1 "},
        {"xy", false, false, "600000:1 Ab:1 XY:1 cd:1 xy:2 "},
        {"AB", true, false, "600000:1 Ab:2 XY:1 cd:1 xy:1 "},
        {"CD", true, false, "600000:1 Ab:1 XY:1 cd:2 xy:1 "},
        {"CD", false, true, "600000:1 Ab:1 CD:2 XY:1 cd:1 xy:1 "},
        {"ab", false, true, "600000:1 Ab:1 XY:1 ab:2 cd:1 xy:1 "},
        {"600001", true, true, "600000:1 600001:2 Ab:1 XY:1 cd:1 xy:1 "},
    };
    // Throwing out of the command discards each case's writes. That is why every case expects all
    // rows but one still at price 1.
    struct Undo {};  // each case on the same list
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.ignore_case ? " ignoring case" : " whole"));
        EXPECT_THROW(b.db->command([&] {
            StockListWriter list(*b.db);
            // put returns true only when no row matched and it appended one. A whole "CD" misses
            // "cd" and adds a row, while the same code ignoring case updates "cd".
            EXPECT_EQ(list.put(c.code, "新名", 2, c.ignore_case), c.added);
            EXPECT_EQ(rows(), c.rows);
            throw Undo{};
        }),
                     Undo);
    }
}

TEST_F(StockListWriterTest, AnInsertedCodeIsFoundByTheNextQuoteAndZeroKeepsThePrice) {
    b.db->command([&] {
        StockListWriter list(*b.db);
        EXPECT_TRUE(list.put("900901", "B股", 0, false));  // a new code takes 0 too
        EXPECT_FALSE(list.put("900901", "B股", 0.5, true));
        // A quote of zero keeps the 0.5 set just above, and the final rows show 900901 at 0.5.
        EXPECT_FALSE(list.put("900901", "B股", 0, true));
        // An empty code returns false and leaves no row behind, as the final rows show.
        EXPECT_FALSE(list.put("", "空", 3, false));
    });
    EXPECT_EQ(rows(), "600000:1 900901:0.5 Ab:1 XY:1 cd:1 xy:1 ");
}

}  // namespace
}  // namespace durafin::marketdata
