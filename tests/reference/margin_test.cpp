// The margin calculator: the box text of a ratio, and storing the box into the type.
#include <gtest/gtest.h>

#include "core/reference/margin.h"
#include "support/book.h"

namespace durafin::reference {
namespace {

using namespace durafin::tables;

TEST(MarginText, ShowsFiveCharactersWhereTheyShowTheRatio) {
    struct Case {
        long long per_lot, units, price;
        const char* text;
    } cases[] = {
        {1500, 10, 3000, "0.05"},    {1800, 10, 1500, "0.12"},  // a 32-bit ratio would show 0.119
        {3, 10, 10, "0.03"},         {1, 10, 10, "0.01"},       // the least ratio cut to five characters, not 0.009
        {1, 1, 3, "0.333"},          {5, 1, 1, "5"},
        {123456, 1, 1, "1.235e+05"},  // 10000 or more: no cut exponent
        {1, 1, 200, "0.005"},        {1, 5000, 10000, "2e-08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::Book b;
        ScriptedPrompter p;
        MarginForm f(*b.db, p);
        f.per_lot = c.per_lot, f.units = c.units, f.price = c.price;
        f.calculate();
        EXPECT_EQ(f.ratio, c.text);
    }
}

TEST(MarginForm, StoresTheBoxOrNothing) {
    test::Book b;
    ScriptedPrompter p;
    test::add_row(*b.db, "lx", {{"Lx", "qh"}, {"Lxm", "期货"}, {"Bzj_rate", "1"}});
    auto rate = [&] { return b.db->select(table_def("lx"), "", {"\"Lx\" = 'qh'", {}}).front().number("Bzj_rate"); };
    MarginForm f(*b.db, p);
    f.show_type("qh");
    EXPECT_EQ(f.type_label, "期货qh");
    EXPECT_EQ(f.ratio, "0.05");
    f.calculate();
    f.store("qh");
    EXPECT_DOUBLE_EQ(rate(), 0.05);  // the box text, not the 32-bit ratio
    f.per_lot = 1800, f.price = 1500;
    f.calculate();
    f.store("qh");
    EXPECT_EQ(rate(), 0.12);  // exactly the decimal shown
    f.ratio = "0.125";        // typed by hand
    f.store("qh");
    EXPECT_DOUBLE_EQ(rate(), 0.125);
    for (const char* bad : {"0", "-1", "abc", ""}) {
        f.ratio = bad;
        p.expect_message(kMarginNotPositive);
        EXPECT_THROW(f.store("qh"), Stopped);
    }
    f.units = 0;
    p.expect_message(kMarginZero);
    EXPECT_THROW(f.calculate(), Stopped);
    EXPECT_EQ(f.ratio, "");  // the last bad box is left as it was
    EXPECT_DOUBLE_EQ(rate(), 0.125);
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::reference
