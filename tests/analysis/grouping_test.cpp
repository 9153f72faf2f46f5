// The two grouping tables: the refresh by code, the rebuild by type and variety, and the
// copy from right to left.
#include <gtest/gtest.h>

#include "core/analysis/grouping.h"
#include "support/ledger_fixture.h"

namespace durafin::analysis {
namespace {

class GroupingTest : public test::LedgerTest {
protected:
    void SetUp() override {
        test::add_row(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Bzj_rate", "1"}});
        test::add_row(*b.db, "lx", {{"Lx", "if"}, {"Lxm", "期指"}, {"Bzj_rate", "0.12"}});
        test::add_row(*b.db, "lx", {{"Lx", "xj"}, {"Lxm", "现金"}, {"Bzj_rate", "1"}});
        row("", "xj", "xj", "现金");
        row("", "600000", "a", "浦发银行");
        row("", "600036", "a", "招商银行");
        row("P2026121009", "000001", "a", "平安银行");  // bought and sold completely
        row("", "IF2612", "if", "期指2612");
        row("", "IF2703", "if", "期指2703");
        row("###", "zzc", "zzc", "市价总值");
        row("###", "zzz", "zzz", "折扣总值");
    }
    tables::Tr2Row row(const std::string& wth, const std::string& code, const std::string& lx,
                       const std::string& name) {
        tables::Tr2Row r;
        r.wth = wth, r.code = code, r.lx = lx, r.name = name, r.lxm = lx == "if" ? "期指" : "A股";
        r.qsdm = lx == "zzc" || lx == "zzz" ? lx : "01";
        tables::save_row(*b.db, r);
        return r;
    }
    Grouping grouping{*b.db, lookups, p};

    std::string left() {
        std::string s;
        for (const GroupRow& g : grouping.groups()) s += g.code + ":" + g.lx + ":" + std::to_string(g.group) + " ";
        return s;
    }
    std::string right() {
        std::string s;
        for (const DevisionRow& d : grouping.devisions())
            s += d.lx + "/" + d.code + ":" + std::to_string(d.group) + " ";
        return s;
    }
};

TEST_F(GroupingTest, RefreshKeepsClosedCodesAndDropsDeletedOnes) {
    grouping.refresh();
    EXPECT_EQ(left(), "xj:xj:0 600000:a:3 600036:a:3 000001:a:3 IF2612:if:3 IF2703:if:3 ");
    grouping.set_group(grouping.groups()[1], 2);
    // A second refresh changes nothing; a code whose rows are all gone loses its record.
    grouping.refresh();
    EXPECT_EQ(left(), "xj:xj:0 600000:a:2 600036:a:3 000001:a:3 IF2612:if:3 IF2703:if:3 ");
    b.db->command(
        [&] { b.db->remove(tables::Tr2Row::def(), tables::load_rows<tables::Tr2Row>(*b.db, "natural")[2].row_id); });
    grouping.refresh();
    EXPECT_EQ(left(), "xj:xj:0 600000:a:2 000001:a:3 IF2612:if:3 IF2703:if:3 ");
    EXPECT_THROW(grouping.set_group(grouping.groups()[1], 4), std::invalid_argument);
    EXPECT_THROW(grouping.set_group(DevisionRow{}, -1), std::invalid_argument);
    EXPECT_EQ(grouping.groups()[1].group, 2);
}

TEST_F(GroupingTest, RegenerateByTypeAndByVariety) {
    grouping.regenerate();
    // Two stocks share their type's record; two futures of one type get one each.
    EXPECT_EQ(right(), "xj/:0 a/:3 if/IF2612:3 if/IF2703:3 ");
    grouping.set_group(grouping.devisions()[2], 1);
    row("", "IF2709", "if", "期指2709");
    b.db->command(
        [&] { b.db->remove(tables::Tr2Row::def(), tables::load_rows<tables::Tr2Row>(*b.db, "natural")[5].row_id); });
    grouping.regenerate();
    EXPECT_EQ(right(), "xj/:0 a/:3 if/IF2612:1 if/IF2709:3 ");
}

TEST_F(GroupingTest, RightToLeftAfterTheQuestion) {
    grouping.refresh();
    grouping.regenerate();
    grouping.set_group(grouping.devisions()[1], 2);  // A股
    grouping.set_group(grouping.devisions()[2], 1);  // IF2612
    // A stock of a type the right table does not know keeps its group.
    row("", "900901", "b", "B股");
    grouping.refresh();
    grouping.set_group(grouping.groups().back(), 1);
    const std::string before = left();
    p.expect_question(kGroupsReady, false);
    EXPECT_FALSE(grouping.apply_right_to_left());
    EXPECT_EQ(left(), before);
    p.expect_question(kGroupsReady, true);
    EXPECT_TRUE(grouping.apply_right_to_left());
    EXPECT_EQ(left(), "xj:xj:0 600000:a:2 600036:a:2 000001:a:2 IF2612:if:1 IF2703:if:3 900901:b:1 ");
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::analysis
