// The record marks of the holdings table select the right rows through the program's own
// SQL texts, and the holdings order places cash, pending orders and totals as the walks need.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/tables/local_sql.h"
#include "support/book.h"

namespace durafin::tables {
namespace {

class RecordMarks : public ::testing::Test {
protected:
    void SetUp() override {
        b.add("", "zzz", "", "zzz", 9, "");
        b.add("###", "zzc", "", "zzc", 8);
        b.add("", "01", "1001", "600000", 500);                      // open lot
        b.add("1101050907", "01", "1001", "600036", 300);            // pending buy
        b.add("1101050907", "01", "1001", "xj", -3000, "冻结资金");  // its frozen funds
        b.add("", "01", "1001", "xj", 50000);                        // the account's cash
        b.add("P2011010500", "01", "1001", "600000", 200);           // closed on 5 January 2011
        b.add("0???", "01", "1001", "000001", -100);                 // oversold remainder
        b.add("", "02", "2001", "600000", 100);
    }

    // Rows are joined as "wth|code" and sorted, so the checks ignore row order; an empty mark
    // gives "|code".
    std::vector<std::string> codes_and_marks(const std::string& sql) {
        QueryResult r = run_query(*b.db, sql);
        std::vector<std::string> out;
        for (size_t i = 0; i < r.rows.size(); ++i) out.push_back(r.text(i, "wth") + "|" + r.text(i, "code"));
        std::sort(out.begin(), out.end());
        return out;
    }

    test::Book b;
};

TEST_F(RecordMarks, SummaryDetailPendingAndClosedFilters) {
    using V = std::vector<std::string>;
    // Only the closed row is dropped: "P2011010500" is not below 'P' and, since '2' sorts before
    // 'A', is also below 'PA'.
    EXPECT_EQ(codes_and_marks("select wth, code from \"tr2.dbf\" where (wth>'PA' or wth<'P' or wth='')"),
              (V{"###|zzc", "0???|000001", "1101050907|600036", "1101050907|xj", "|600000", "|600000", "|xj", "|zzz"}));
    // The second form keeps the same rows, because "P2011010500" sorts below 'P999999'.
    EXPECT_EQ(codes_and_marks("select wth, code From \"tr2.dbf\" Where (wth<'P' or wth>='P999999' or wth='')"),
              (V{"###|zzc", "0???|000001", "1101050907|600036", "1101050907|xj", "|600000", "|600000", "|xj", "|zzz"}));
    EXPECT_EQ(codes_and_marks("select wth, code From \"tr2.dbf\" "
                              "Where (wth<'999999' and  wth>'0') and (code='' or code<>'xj')"),
              (V{"0???|000001", "1101050907|600036"}));
    // The unquoted table name is accepted here, and a mixed-case extension in the next query.
    EXPECT_EQ(codes_and_marks("select wth, code from tr2.dbf where (wth>='P' and wth<'PA' )"),
              (V{"P2011010500|600000"}));
    // The negative oversold row is excluded by amt>0, and the closed and pending rows by their
    // marks.
    EXPECT_EQ(codes_and_marks("select wth, code from \"tr2.DBf\" where (wth='' or wth='###') and amt>0"),
              (V{"###|zzc", "|600000", "|600000", "|xj", "|zzz"}));
}

TEST_F(RecordMarks, DetailQueryTakesTheMastersParameters) {
    std::string sql =
        "select wth as 委托号,qsdm as 券商代码,code as 代码, amt as 数量 From \"tr2.dbf\" "
        "Where (wth<'P' or wth>='P999999' or wth='') and  (\"tr2.dbf\".\"qsdm\" =:\"qsdm\" )"
        "and (\"tr2.dbf\".\"zjzh\" =:\"zjzh\" ) order by qsdm, wth, code";
    // The zjzh value carries trailing spaces, yet the five rows of account 1001 still match.
    QueryResult r = run_query(*b.db, sql, {{"qsdm", std::string("01")}, {"zjzh", std::string("1001  ")}});
    ASSERT_EQ(r.rows.size(), 5u);
    EXPECT_EQ(r.columns[2], "代码");
    EXPECT_EQ(r.text(0, "代码"), "600000");  // an open lot, never the closed one
    EXPECT_EQ(r.text(1, "代码"), "xj");
    EXPECT_EQ(r.text(4, "委托号"), "1101050907");
    // Leaving out a named parameter raises std::invalid_argument instead of running the query.
    EXPECT_THROW(run_query(*b.db, sql, {{"qsdm", std::string("01")}}), std::invalid_argument);
}

TEST_F(RecordMarks, HoldingsOrderPutsCashBeforeFrozenFundsAndTotalsLast) {
    std::vector<std::string> seen;
    // "No_PC" orders by qsdm, then mark, then code: the account's cash, with an empty mark,
    // precedes the frozen funds under the order's mark, and the "zzc" and "zzz" total rows sort
    // last.
    for (const Tr2Row& r : load_rows<Tr2Row>(*b.db, "No_PC")) seen.push_back(r.qsdm + "|" + r.wth + "|" + r.code);
    EXPECT_EQ(seen, (std::vector<std::string>{"01||600000", "01||xj", "01|0???|000001", "01|1101050907|600036",
                                              "01|1101050907|xj", "02||600000", "zzc|###|zzc", "zzz||zzz"}));
    // "For_PC" returns only the closed row.
    auto closed = load_rows<Tr2Row>(*b.db, "For_PC");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].wth, "P2011010500");
}

TEST(LocalSql, RewritesTableFilesAndParametersButNotLiterals) {
    // File extensions are stripped in any case and the bare table name is quoted, while the quoted
    // parameter loses its quotes; the same name inside a string literal is left as it is.
    EXPECT_EQ(translate_sql("select * from \"fund2.DB\" f, tr2.dbf where f.pycode=:\"pycode\" and note='tr2.dbf'"),
              "select * from \"fund2\" f, \"tr2\" where f.pycode=:pycode and note='tr2.dbf'");
    EXPECT_EQ(translate_sql("select \"CODE\" from \"allstocks.DBF\""), "select \"CODE\" from \"allstocks\"");
    test::Book b;
    // Statements other than select, such as this delete, are refused with std::invalid_argument.
    EXPECT_THROW(run_query(*b.db, "delete from \"tr2.dbf\""), std::invalid_argument);
}

}  // namespace
}  // namespace durafin::tables
