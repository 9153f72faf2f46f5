// The holdings editor's text report, checked against reviewed expected texts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "core/common/text_report.h"
#include "core/ledger/holdings_report.h"
#include "support/book.h"
#include "support/expected_text.h"

namespace durafin::ledger {
namespace {

namespace fs = std::filesystem;
using tables::Tr2Row;

// A fixed print time keeps the report header identical to the expected text.
const DateTime kPrintedAt{Date(2026, 12, 13), 9, 5, 7};

// Saves the row and returns the saved copy for later lookups.
Tr2Row save(tables::Database& db, Tr2Row r) {
    tables::save_row(db, r);
    return r;
}

// Builds a row without saving it. Code "xj" marks cash and gets type "xj"; every other code gets
// type "a".
Tr2Row position(const std::string& wth, const std::string& qsdm, const std::string& qs, const std::string& zjzh,
                const std::string& gddm, const std::string& code, const std::string& name, double amt, double price1,
                Date date1, double price2, double cost2, double inc) {
    Tr2Row r;
    r.wth = wth, r.qsdm = qsdm, r.qs = qs, r.zjzh = zjzh, r.gddm = gddm, r.code = code, r.name = name;
    r.amt = amt, r.price1 = price1, r.date1 = date1, r.price2 = price2, r.cost2 = cost2, r.inc = inc;
    r.lx = code == "xj" ? "xj" : "a";
    return r;
}

TEST(HoldingsReport, HoldingsViewListsEveryOpenRowInHoldingsOrder) {
    test::Book b;
    tables::Database& db = *b.db;
    // Written out of order; the report follows the holdings order with the totals last.
    Tr2Row zzz =
        position("###", "zzz", "折扣总值", "", "", "zzz", "折扣总值", 2500000000.4, 1, {}, 1.19, 2987654321.9, 19.5);
    zzz.lx = "zzz";
    save(db, zzz);
    Tr2Row zzc =
        position("###", "zzc", "市价总值", "", "", "zzc", "市价总值", 100000.9, 1, {}, 1.23456, 123456789.6, 23.45);
    zzc.lx = "zzc";
    save(db, zzc);
    save(db, position("", "02", "华泰", "2001", "F88", "IF2612", "股指期货", -2.5, 3886.4f /* as an order stores it */,
                      Date(2026, 11, 2), 3861, -19305, -0.28));
    save(db, position("", "01", "国泰", "1001", "A123456789", "600000", "浦发银行", 1000, 10.5, Date(2026, 1, 5), 12.25,
                      12250, 16.4285714285714));
    save(db, position("2612131030", "01", "国泰", "1001", "A123456789", "000001", "平安银行", 200, 15,
                      Date(2026, 12, 13), 15, 3000, -0.75));
    save(db, position("", "01", "国泰", "1001", "xj", "xj", "现金", 50000.75, 1, {}, 1, 50000.75, 0));
    // A wth starting with P marks a closed row, as in closed_book. This row is in the book but not
    // among the open rows the view lists.
    save(db, position("P2026010500", "01", "国泰", "1001", "A123456789", "600036", "招商银行", 100, 7, Date(2025, 3, 1),
                      8, 800, 14.29));
    FixedClock clock(kPrintedAt);

    // The output is compared line by line with the reviewed file ledger/holdings_report.txt.
    test::expect_lines(holdings_report(db, EditorView::Holdings, clock), "ledger", "holdings_report.txt");
}

// Closed rows 1..n in closed order (by deal number); the rows in `negative` sell more than
// they held and carry a negative quantity. One open row stands before them.
std::vector<Tr2Row> closed_book(tables::Database& db, int n, const std::set<int>& negative) {
    std::vector<Tr2Row> rows;
    db.command([&] {
        save(db,
             position("", "01", "国泰", "1001", "A1", "600000", "浦发银行", 100, 10, Date(2026, 1, 5), 11, 1100, 10));
        // Rows are saved from n down to 1 so that save order differs from deal order. Inserting
        // each at the front still leaves rows[i-1] as deal i.
        for (int i = n; i >= 1; --i) {
            char deal[8];
            // Zero padding keeps text order the same as number order, for example D009 before
            // D010.
            std::snprintf(deal, sizeof deal, "D%03d", i);
            // For example, i = 10 in `negative` gives amt -1000, and i = 11 outside it gives 1100.
            const double amt = (negative.count(i) ? -100.0 : 100.0) * i;
            Tr2Row r = position("P2026061500", "01", "国泰", "1001", "A1", std::to_string(600000 + i),
                                "测试" + std::to_string(i), amt, 10 + i * 0.01, Date(2026, 1, 1).plus_days(i), 11.5,
                                amt * 11.5, i * 0.5);
            r.cj_dh = deal;
            rows.insert(rows.begin(), save(db, r));
        }
    });
    return rows;
}

TEST(HoldingsReport, ClosedViewPagesFromTheCurrentRowWithoutNegativeQuantities) {
    test::Book b;
    // Deals 10, 20 and 58 carry negative quantities.
    const std::vector<Tr2Row> closed = closed_book(*b.db, 60, {10, 20, 58});
    FixedClock clock(kPrintedAt);

    // From row 5: 56 rows less 3 negative ones, two pages.
    test::expect_lines(holdings_report(*b.db, EditorView::Closed, clock, closed[4].row_id), "ledger",
                       "closed_report.txt");
}

TEST(HoldingsReport, ClosedViewRowsFromTheCurrentRowOrTheLatestPage) {
    const struct {
        const char* what;
        int rows;
        std::set<int> negative;
        int current;  // 1-based; 0 = none given, the view stands on its last row
        // first is the 1-based deal number of the first row shown. count is how many rows are
        // shown.
        int first, count;
    } cases[] = {
        // From the last row back until 49 rows of at least 0 lie before it: 59, 57..21,
        // 19..11, 9, 8 (58, 20 and 10 are negative), so 50 rows with the last.
        {"last row, none given", 60, {10, 20, 58}, 0, 8, 50},
        {"last row, given", 60, {10, 20, 58}, 60, 8, 50},
        {"negative last row is not shown", 60, {10, 20, 60}, 60, 9, 49},
        {"a middle row", 60, {10, 20, 58}, 5, 5, 53},
        {"a negative middle row", 60, {10, 20, 58}, 10, 11, 48},
        {"last row, backing up reaches the first", 30, {10}, 0, 1, 29},
        {"no closed rows", 0, {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::Book b;
        const std::vector<Tr2Row> closed = closed_book(*b.db, c.rows, c.negative);
        std::optional<std::int64_t> current;
        // Turns the 1-based deal number into that row's id.
        if (c.current) current = closed[static_cast<size_t>(c.current - 1)].row_id;
        const std::vector<Tr2Row> shown = report_rows(*b.db, EditorView::Closed, current);
        ASSERT_EQ(static_cast<int>(shown.size()), c.count);
        if (c.count) {
            EXPECT_EQ(shown.front().cj_dh, closed[static_cast<size_t>(c.first - 1)].cj_dh);
        }
        // No shown row may have a negative quantity, whatever the start.
        for (const Tr2Row& r : shown) EXPECT_GE(r.amt, 0);
    }

    test::Book b;
    closed_book(*b.db, 3, {});
    // In the No_PC order the first row is the book's single open row. Passing it as the closed
    // view's current row must throw.
    const std::int64_t open_row = tables::load_rows<Tr2Row>(*b.db, "No_PC").front().row_id;
    EXPECT_THROW(report_rows(*b.db, EditorView::Closed, open_row), std::invalid_argument);
}

TEST(HoldingsReport, PagesBreakEveryFiftyRowsWithoutAnEmptyLastPage) {
    const struct {
        int rows, lines, pages;
    } cases[] = {
        {0, 8, 1},                         // header and the closing rule
        {50, 7 + 50 + 1, 1},               // a full page ends the report
        {51, 7 + 50 + 10 + 7 + 1 + 1, 2},  // rule, note, 8 blank lines, next page
        {101, 7 + 50 + (10 + 7 + 50) + (10 + 7 + 1) + 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // Identical rows are enough here, since only the line and page counts are checked.
        const std::vector<Tr2Row> rows(static_cast<size_t>(c.rows), position("", "01", "国泰", "1001", "A1", "600000",
                                                                             "浦发银行", 1, 1, {}, 1, 1, 0));
        const std::vector<std::string> lines = report_lines(rows, EditorView::Holdings, kPrintedAt);
        EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
        int notes = 0, headers = 0;
        for (const std::string& l : lines) {
            // The note line appears only at a page break, so there is one fewer note than pages.
            // Every page header names the total page count.
            notes += l == "带*的是委托号字段非空的记录";
            headers += l.find("共" + std::to_string(c.pages) + "页") != std::string::npos;
        }
        EXPECT_EQ(notes, c.pages - 1);
        EXPECT_EQ(headers, c.pages);
    }
}

TEST(HoldingsReport, SavedAsUtf8TextInTheReportFolder) {
    test::Book b;
    const fs::path data_dir = b.db->account_dir();
    // The file name is "hold" plus the date, inside a report folder under the account folder.
    const fs::path file = default_report_path(data_dir, Date(2026, 12, 13));
    EXPECT_EQ(file, data_dir / "report" / "hold2026-12-13.txt");

    write_report(file, {"  ", " 券商    资金帐号", "—"});
    std::ifstream in(file, std::ios::binary);
    // Each line ends in "\n" and the Chinese text comes back as its UTF-8 bytes, with nothing
    // added before the first line.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "  \n 券商    资金帐号\n—\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir / "report"), {}), 1);  // no part file left

    // A plain file named blocked stands where the folder would have to be created, so writing must
    // throw and leave no file behind.
    std::ofstream(data_dir / "blocked") << "a file where the folder should be";
    const fs::path blocked = data_dir / "blocked" / "hold.txt";
    EXPECT_THROW(write_report(blocked, {"x"}), std::runtime_error);
    EXPECT_FALSE(fs::exists(blocked));
}

}  // namespace
}  // namespace durafin::ledger
