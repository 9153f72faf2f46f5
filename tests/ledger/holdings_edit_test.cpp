// The holdings editor's commands: copying a row, filling in names, importing tr0.dbf.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "core/ledger/holdings_edit.h"
#include "core/tables/dbase_file.h"
#include "support/book.h"

namespace durafin::ledger {
namespace {

namespace fs = std::filesystem;
using tables::DbaseField;
using tables::DbaseValue;
using tables::Tr2Row;

// Builds a record from the named table's definition, sets every field from text (numbers such as
// Bzj_rate "1" included), and inserts it.
void add(tables::Database& db, const char* table, std::vector<std::pair<const char*, std::string>> values) {
    tables::Record r(tables::table_def(table));
    for (auto& [f, v] : values) r.set_text(f, v);
    db.insert(r);
}

// The tests read the row at the highest index as the one inserted last and compare whole rows, so
// the order used here must keep insertion order.
std::vector<Tr2Row> all_rows(tables::Database& db) { return tables::load_rows<Tr2Row>(db, tables::kNaturalOrder); }

// The book already holds one cash row from b.add, so after the copy the table has three rows:
// cash, original, copy.
TEST(CopyRow, AppendsTheListedFieldsWithValuesFromQuantityAndPrices) {
    test::Book b;
    b.add("", "01", "1001", "xj", 5000);
    Tr2Row from;
    from.wth = "2601051030", from.qsdm = "01", from.qs = "国泰", from.zjzh = "1001", from.gddm = "A123";
    from.code = "600000", from.name = "浦发银行", from.amt = 300, from.price1 = 10.5, from.date1 = Date(2026, 1, 5);
    from.price2 = 12.25, from.date2 = Date(2026, 2, 6), from.cost1 = 1, from.cost2 = 2, from.income = 3;
    from.inc = 4, from.per = 5, from.note = "备注", from.sxf = 6, from.yhs = 7, from.cj_dh = "D1";
    from.zk_rate = 0.8, from.lxm = "A股", from.bs = -1, from.birate = 7, from.lx = "a";
    tables::save_row(*b.db, from);

    const std::int64_t id = copy_row(*b.db, from.row_id);

    // Fields such as income, inc, per, note, sxf, yhs and cj_dh are set on the original but must
    // come back at their defaults on the copy.
    Tr2Row expected;  // everything not copied stays at the field's default
    expected.row_id = id;
    expected.wth = from.wth, expected.qsdm = from.qsdm, expected.qs = from.qs, expected.zjzh = from.zjzh;
    expected.gddm = from.gddm, expected.code = from.code, expected.lx = from.lx, expected.name = from.name;
    expected.amt = 300, expected.price1 = 10.5, expected.date1 = from.date1, expected.price2 = 12.25;
    expected.date2 = from.date2, expected.zk_rate = 0.8, expected.lxm = from.lxm;
    expected.bs = -1, expected.birate = 7;  // a short stays short, a foreign row keeps its rate
    // The costs are recomputed, not copied: cost1 = 300 × 10.5 = 3150 and cost2 = 300 × 12.25 =
    // 3675, replacing the original's 1 and 2.
    expected.cost1 = 3150, expected.cost2 = 3675;
    const std::vector<Tr2Row> rows = all_rows(*b.db);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], expected);  // appended last
    EXPECT_EQ(rows[1], from);      // the original is unchanged

    // An id with no row throws std::invalid_argument and must not leave a partial row behind, so
    // the count stays at three.
    EXPECT_THROW(copy_row(*b.db, 999), std::invalid_argument);
    EXPECT_EQ(all_rows(*b.db).size(), 3u);
}

// The qs, lx and code_n_p rows give fill_names something to look up. Each table gets one entry
// with a name and one with an empty name.
class FillNames : public ::testing::Test {
protected:
    void SetUp() override {
        add(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
        // An entry whose name is empty lets the test check that a lookup returning nothing leaves
        // the field empty instead of failing.
        add(*b.db, "qs", {{"Qsdm", "03"}, {"Qs", ""}});  // a broker without a name
        add(*b.db, "lx", {{"Lx", "a"}, {"Lxm", "A股"}, {"Bzj_rate", "1"}});
        add(*b.db, "lx", {{"Lx", "e"}, {"Lxm", ""}, {"Bzj_rate", "1"}});  // a type without a name
        add(*b.db, "code_n_p", {{"CODE", "600000"}, {"NAME", "浦发银行"}});
        add(*b.db, "code_n_p", {{"CODE", "000001"}, {"NAME", "平安银行"}});
    }

    // Saves a row with zjzh fixed at "1001" and the given fields. The returned row is later passed
    // to b.reread to fetch its stored state.
    Tr2Row row(const std::string& wth, const std::string& qsdm, const std::string& code, const std::string& lx,
               const std::string& name, const std::string& qs, const std::string& lxm) {
        Tr2Row r;
        r.wth = wth, r.qsdm = qsdm, r.zjzh = "1001", r.code = code, r.lx = lx, r.name = name, r.qs = qs, r.lxm = lxm;
        tables::save_row(*b.db, r);
        return r;
    }

    // Members are built in declaration order. b must come first because stocks and lookups both
    // take *b.db, and lookups also needs p and stocks.
    test::Book b;
    ScriptedPrompter p;
    reference::StockList stocks{*b.db};
    reference::Lookups lookups{*b.db, p, stocks};
};

TEST_F(FillNames, FillsEachEmptyNameOnceAndEndsWhenALookupGivesNothing) {
    const Tr2Row all_empty = row("", "01", "600000", "a", "", "", "");
    const Tr2Row nameless_broker = row("", "03", "000001", "a", "", "", "A股");
    const Tr2Row unknown_broker = row("", "09", "000001", "a", "x", "", "A股");
    const Tr2Row nameless_type = row("", "01", "600000", "e", "x", "国泰", "");
    const Tr2Row closed = row("P2026010500", "01", "600000", "a", "", "", "");

    // Names first, then brokers, then types, each walk in holdings order.
    p.expect_message("找不到券商代码为09的券商名,需进入设置窗口补充！");
    EXPECT_EQ(fill_names(*b.db, lookups), 5);
    EXPECT_TRUE(p.all_used());

    // Each case gives name, qs and lxm as expected after the first run in the holdings view.
    const struct {
        const char* what;
        Tr2Row row;
        const char *name, *qs, *lxm;
    } cases[] = {
        {"every name missing", all_empty, "浦发银行", "国泰", "A股"},
        {"broker named empty", nameless_broker, "平安银行", "", "A股"},
        {"broker unknown", unknown_broker, "x", "???", "A股"},
        {"type named empty", nameless_type, "x", "国泰", ""},
        {"closed row, outside the holdings view", closed, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reads the stored row again, since fill_names writes to the database and not to the local
        // copies.
        const Tr2Row r = b.reread(c.row);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.qs, c.qs);
        EXPECT_EQ(r.lxm, c.lxm);
    }

    // What is still empty cannot be filled: a second run fills nothing and says nothing.
    EXPECT_EQ(fill_names(*b.db, lookups), 0);

    // Only the closed row is in the closed view. All three of its names are found, so the count is
    // 3 and the others are not touched.
    EXPECT_EQ(fill_names(*b.db, lookups, EditorView::Closed), 3);
    const Tr2Row r = b.reread(closed);
    EXPECT_EQ(r.name + r.qs + r.lxm, "浦发银行国泰A股");
}

// tr0.dbf, the older holdings file: the copied fields with the widths and types it had, and
// one field the new table does not have.
std::vector<DbaseField> tr0_fields(const std::string& leave_out = "") {
    // Each entry is name, dBase type, width and decimals. OLDFLAG is the field the new table
    // lacks.
    std::vector<DbaseField> f = {
        {"WTH", 'C', 11, 0},    {"QSDM", 'C', 4, 0},   {"QS", 'C', 6, 0},      {"GDDM", 'C', 10, 0},
        {"ZJZH", 'C', 8, 0},    {"CODE", 'C', 6, 0},   {"NAME", 'C', 12, 0},   {"LX", 'C', 3, 0},
        {"LXM", 'C', 6, 0},     {"AMT", 'N', 14, 2},   {"PRICE1", 'N', 12, 3}, {"DATE1", 'D', 8, 0},
        {"PRICE2", 'N', 12, 3}, {"DATE2", 'D', 8, 0},  {"COST1", 'N', 14, 2},  {"COST2", 'N', 14, 2},
        {"INCOME", 'N', 14, 2}, {"INC", 'N', 10, 2},   {"PER", 'N', 8, 2},     {"SXF", 'N', 10, 2},
        {"YHS", 'N', 10, 2},    {"CJ_DH", 'C', 11, 0}, {"ZK_RATE", 'N', 6, 2}, {"NOTE", 'C', 10, 0},
        {"OLDFLAG", 'C', 1, 0}};
    // The default empty leave_out matches no field name, so the full list comes back.
    std::erase_if(f, [&](const DbaseField& x) { return x.name == leave_out; });
    return f;
}

// Only the values that differ between test rows are here. write_tr0 writes the rest as constants.
struct Tr0Row {
    std::string wth, qsdm, qs, code, name, lx;
    double amt, price1;
    Date date1;
    double price2;
};

// Builds each record's values by field name, then emits them in field order. A field left out of
// tr0_fields therefore drops its cell as well.
void write_tr0(const fs::path& file, const std::vector<Tr0Row>& rows, const std::string& leave_out = "") {
    const std::vector<DbaseField> fields = tr0_fields(leave_out);
    tables::DbaseWriter w(file.string(), fields);
    for (const Tr0Row& r : rows) {
        // COST1 and COST2 are amt times each price, ZK_RATE is written blank through
        // std::monostate, and DATE2 is an empty date.
        const std::map<std::string, DbaseValue> v = {{"WTH", r.wth},
                                                     {"QSDM", r.qsdm},
                                                     {"QS", r.qs},
                                                     {"GDDM", std::string("A1")},
                                                     {"ZJZH", std::string("1001")},
                                                     {"CODE", r.code},
                                                     {"NAME", r.name},
                                                     {"LX", r.lx},
                                                     {"LXM", std::string("A股")},
                                                     {"AMT", r.amt},
                                                     {"PRICE1", r.price1},
                                                     {"DATE1", r.date1},
                                                     {"PRICE2", r.price2},
                                                     {"DATE2", Date{}},
                                                     {"COST1", r.amt * r.price1},
                                                     {"COST2", r.amt * r.price2},
                                                     {"INCOME", 1.5},
                                                     {"INC", 2.5},
                                                     {"PER", 3.5},
                                                     {"SXF", 4.5},
                                                     {"YHS", 5.5},
                                                     {"CJ_DH", std::string("D7")},
                                                     {"ZK_RATE", std::monostate{}},
                                                     {"NOTE", std::string("旧")},
                                                     {"OLDFLAG", std::string("Y")}};
        std::vector<DbaseValue> cells;
        // map::at throws for any field without an entry here, so every field in tr0_fields must
        // appear in the map.
        for (const DbaseField& f : fields) cells.push_back(v.at(f.name));
        w.append(cells);
    }
    w.finish();
}

// Reads the whole file as raw bytes so that binary dBase content survives untouched.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates and rewrites the file with exactly the given bytes.
void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Both assertions require `from` to occur exactly once, so the edit cannot land on other bytes. A
// failing ASSERT returns before anything is written.
void replace_once(const fs::path& p, const std::string& from, const std::string& to) {
    std::string bytes = slurp(p);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    spit(p, bytes);
}

class ImportTr0 : public ::testing::Test {
protected:
    void SetUp() override {
        dir = b.db->account_dir();
        // These two rows (open cash and a closed position) are the holdings that a refused or
        // failed import must leave exactly as they were.
        before = {b.add("", "01", "1001", "xj", 5000), b.add("P2026010500", "01", "1001", "600000", 100)};
        spit(dir / "TR0.MDX", "index");  // the index file only has to be there, in any case
    }

    // Checks that the holdings still equal the rows from SetUp and that every scripted prompt was
    // used.
    void expect_untouched() {
        EXPECT_EQ(all_rows(*b.db), before);
        EXPECT_TRUE(p.all_used());
    }

    test::Book b;
    ScriptedPrompter p;
    fs::path dir;
    std::vector<Tr2Row> before;
};

TEST_F(ImportTr0, ReplacesTheHoldingsWithTheOldRowsAndSkipsThoseThatDoNotConvert) {
    write_tr0(
        dir / "tr0.dbf",
        {
            {"", "01", "国泰", "600000", "中国平安保险", "a", 300, 10.5, Date(2011, 1, 5), 12.25},
            {"P2011010500", "01", "国泰", "000001", "平安银行", "a", 100, 8, Date(2010, 12, 1), 9},
            {"", "02", "华泰", "600036", "招商银行", "a", 200, 7, Date(1999, 1, 1), 8},  // date made impossible below
            {"", "02", "华泰", "600519", "贵州茅台", "a", 10, 1500, Date(2011, 3, 4), 1600},  // deleted below
            {"", "01", "国泰", "xj", "现金", "xj", 50000, 1, Date{}, 1},
        });
    // A dBase 'D' field stores YYYYMMDD text. Month 13 makes the third row's DATE1 impossible, so
    // that row fails to convert and is counted as skipped.
    replace_once(dir / "tr0.dbf", "19990101", "19991301");
    {
        std::string bytes = slurp(dir / "tr0.dbf");
        // Bytes 8–9 and 10–11 of a dBase header hold the header length and the record length, both
        // little-endian.
        const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        const size_t length = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
        // The first byte of a record is its deletion flag. Offset header + 3 × length is the
        // fourth record (the 600519 row), and '*' marks it deleted.
        bytes[header + 3 * length] = '*';
        spit(dir / "tr0.dbf", bytes);
    }
    // The expected prompts run in order: the import question, the confirmation, then the
    // completion message.
    p.expect_question(import_question(dir), true);
    p.expect_question(kImportConfirm, true);
    p.expect_message(import_done_message(dir));

    const std::optional<ImportResult> result = import_tr0(*b.db, p);

    ASSERT_TRUE(result);
    // Five records in the file give 3 copied and 1 skipped (the bad date). The deleted record
    // counts as neither.
    EXPECT_EQ(result->copied, 3);
    EXPECT_EQ(result->skipped, 1);
    EXPECT_TRUE(p.all_used());
    const std::vector<Tr2Row> rows = all_rows(*b.db);
    // The two rows from SetUp are gone: the import replaces the holdings instead of adding to
    // them.
    ASSERT_EQ(rows.size(), 3u);
    Tr2Row first;
    first.row_id = rows[0].row_id;
    first.qsdm = "01", first.qs = "国泰", first.gddm = "A1", first.zjzh = "1001", first.code = "600000";
    first.name = "中国平安";  // cut to the field's 8 bytes
    first.amt = 300, first.price1 = 10.5, first.date1 = Date(2011, 1, 5), first.price2 = 12.25;
    first.cost1 = 3150, first.cost2 = 3675, first.income = 1.5, first.inc = 2.5, first.per = 3.5;
    first.note = "旧", first.sxf = 4.5, first.yhs = 5.5, first.cj_dh = "D7";
    first.zk_rate = 0;  // blank in the old file
    first.lxm = "A股", first.lx = "a";
    first.bs = 1, first.birate = 1;  // set on every open row
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(rows[1].wth, "P2011010500");
    EXPECT_EQ(rows[1].bs, 0);  // a closed row is left as it came
    EXPECT_EQ(rows[2].code, "xj");
    EXPECT_DOUBLE_EQ(rows[2].amt, 50000);
    EXPECT_EQ(rows[2].bs, 1);
    // The cash row's empty DATE1 stays empty rather than being counted as a failed conversion.
    EXPECT_TRUE(rows[2].date1.empty());
}

// Declining at the first question and declining at the confirmation both return std::nullopt and
// leave the holdings as they were.
TEST_F(ImportTr0, AnswersOtherThanYesChangeNothing) {
    write_tr0(dir / "tr0.dbf", {{"", "01", "国泰", "600000", "浦发银行", "a", 1, 1, Date(2011, 1, 5), 1}});
    p.expect_question(import_question(dir), false);
    EXPECT_EQ(import_tr0(*b.db, p), std::nullopt);
    expect_untouched();

    p.expect_question(import_question(dir), true);
    p.expect_question(kImportConfirm, false);
    EXPECT_EQ(import_tr0(*b.db, p), std::nullopt);
    expect_untouched();
}

TEST_F(ImportTr0, MissingOldFilesStopWithTheirMessage) {
    // Each pass rewrites both files and then removes one. Either file missing gives the same
    // message and throws Stopped.
    for (const char* missing : {"TR0.MDX", "tr0.dbf"}) {
        SCOPED_TRACE(missing);
        write_tr0(dir / "tr0.dbf", {{"", "01", "国泰", "600000", "浦发银行", "a", 1, 1, Date(2011, 1, 5), 1}});
        // The previous pass may have removed the index file, so it is created again.
        spit(dir / "TR0.MDX", "index");
        fs::remove(dir / missing);
        p.expect_question(import_question(dir), true);
        p.expect_message(import_missing_message(dir));
        EXPECT_THROW(import_tr0(*b.db, p), Stopped);
        expect_untouched();
    }
}

// Both failures surface as tables::DbaseError only after both confirmations, and the holdings must
// still be intact afterwards.
TEST_F(ImportTr0, AnOldFileThatCannotBeReadLeavesTheHoldingsUntouched) {
    const std::vector<Tr0Row> one = {{"", "01", "国泰", "600000", "浦发银行", "a", 1, 1, Date(2011, 1, 5), 1}};
    const struct {
        const char* what;
        std::function<void()> make;
        const char* fragment;
    } cases[] = {
        {"a copied field missing", [&] { write_tr0(dir / "tr0.dbf", one, "ZK_RATE"); }, "缺少字段 zk_rate"},
        {"cut short",
         [&] {
             write_tr0(dir / "tr0.dbf", one);
             const std::string bytes = slurp(dir / "tr0.dbf");
             // Dropping the last 20 bytes cuts the single record short. The error text only has to
             // name the file.
             spit(dir / "tr0.dbf", bytes.substr(0, bytes.size() - 20));
         },
         "tr0.dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        p.expect_question(import_question(dir), true);
        p.expect_question(kImportConfirm, true);
        try {
            import_tr0(*b.db, p);
            // Reached only when nothing was thrown. Exceptions of any other type escape the test
            // and fail it.
            ADD_FAILURE() << "no error";
        } catch (const tables::DbaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
        expect_untouched();
    }
}

}  // namespace
}  // namespace durafin::ledger
