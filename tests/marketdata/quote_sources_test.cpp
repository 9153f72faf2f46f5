// Price updates from quote programs: the source checks, the holdings and stock-list updates
// from the real day files read in place, the code supplement from synthetic code tables,
// and the "dbf" source on synthetic z_*.dbf tables and a show128.dbf cut from the real
// Shanghai file.
#include "core/marketdata/quote_sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/ledger/revaluation.h"
#include "core/tables/dbase_file.h"
#include "support/ledger_fixture.h"

namespace durafin::marketdata {
namespace {

namespace fs = std::filesystem;
using tables::Fund2Row;
using tables::Record;
using tables::Tr2Row;

const fs::path kReal = DURAFIN_REAL_FIXTURES;

// show128.dbf: the first 22 fields (S1 to S25) and the first 193 bytes of every record of
// the real SHOW2003.DBF, deletion flags and "-.---" cells as they are.
void cut_show128(const fs::path& to) {
    // Reads the record count at offset 4, and the header and record lengths at offsets 8 and 10,
    // of the dBase header.
    std::ifstream in(kReal / "exchange-dbf" / "mock-stock_2010-11" / "SHOW2003.DBF", std::ios::binary);
    const std::string b(std::istreambuf_iterator<char>(in), {});
    std::uint32_t records;
    std::uint16_t header, length;
    std::memcpy(&records, b.data() + 4, 4);
    std::memcpy(&header, b.data() + 8, 2);
    std::memcpy(&length, b.data() + 10, 2);
    std::string out = b.substr(0, 32);
    // The new header is 32 bytes plus 22 field descriptors of 32 bytes plus the 0x0D terminator,
    // 737 in all. The 193 bytes of each record include its leading deletion flag.
    const std::uint16_t new_header = 32 + 22 * 32 + 1, new_length = 193;
    std::memcpy(out.data() + 8, &new_header, 2);
    std::memcpy(out.data() + 10, &new_length, 2);
    out += b.substr(32, 22 * 32) + "\r";
    // Each record is found by the original header and record lengths and cut to its first 193
    // bytes. The record count is left as it was.
    for (std::uint32_t i = 0; i < records; ++i) out += b.substr(header + i * length, new_length);
    std::ofstream(to, std::ios::binary) << out;
}

class QuoteSourcesTest : public test::LedgerTest {
protected:
    void SetUp() override {
        // Shanghai days come from tradingmaster and Shenzhen days from studyRust, so 600400 reads
        // 5.99 and 000001 reads 14.04.
        test::add_row(*b.db, "hq_path",
                      {{"HQCODE", "TDX"},
                       {"HQNAME", "日线"},
                       {"PATH", (kReal / "dayline").string()},
                       {"SHSUBPATH", "\\tradingmaster"},
                       {"SZSUBPATH", "\\studyRust"},
                       {"SHHEAD", "sh"},
                       {"SZHEAD", "sz"},
                       {"TAIL", "day"},
                       {"LENGTH", "32"},
                       {"TYPE", "2"},
                       {"NOW", "1"}});
        // The dbf and hjin sources point at the empty temp folder; each test writes only the files
        // it needs.
        test::add_row(*b.db, "hq_path", {{"HQCODE", "dbf"}, {"HQNAME", "交易所"}, {"PATH", dir.path().string()}});
        test::add_row(*b.db, "hq_path", {{"HQCODE", "hjin"}, {"NOTE", "DOS版汇金"}, {"PATH", dir.path().string()}});
    }
    // An empty wth gives an open row; a row given a wth keeps its price through the holdings
    // update.
    Tr2Row holding(const std::string& code, double price2, const std::string& wth = "") {
        Tr2Row r = b.add(wth, "01", "1001", code);
        r.price2 = price2;
        tables::save_row(*b.db, r);
        return r;
    }
    double price2(const Tr2Row& r) { return b.reread(r).price2; }
    // The defaults of sz 1000 and shz 2000 let tests see which index levels an update changed.
    Fund2Row ledger_row(Date dt, const std::string& code, double price = 1) {
        Fund2Row f;
        f.dt = dt, f.pycode = code, f.price = price, f.fund = 5000, f.sz = 1000, f.shz = 2000;
        tables::save_row(*b.db, f);
        return f;
    }
    std::vector<Fund2Row> ledger() { return tables::load_rows<Fund2Row>(*b.db); }
    void stock(const std::string& code, const std::string& price) {
        test::add_row(*b.db, "allstocks", {{"CODE", code}, {"NAME", "x"}, {"PRICE", price}});
    }
    std::string stocks_dump() {
        std::string s;
        for (const auto& r : b.db->select(tables::table_def("allstocks"), "CODE"))
            s += r.text("CODE") + "|" + r.text("NAME") + "|" + r.text("PRICE") + "\n";
        return s;
    }

    test::TempDir dir;
    reference::IndexLevels levels{*b.db, stocks};
    QuoteSources q{*b.db, p, clock, levels};
};

TEST_F(QuoteSourcesTest, ASourceWithoutPathOrDirectoryIsRefused) {
    EXPECT_EQ(q.current()->hqcode, "TDX");
    // choose matches keys regardless of case.
    ASSERT_TRUE(q.choose("DBF"));
    q.set_path("");
    // Each fault gives its own stop: an empty path gives kUnusable for update_holdings and
    // kPathNotSet for read_dbf, and a missing folder gives kNoSuchPath.
    p.expect_message(kUnusable);
    EXPECT_THROW(q.update_holdings(Display::Both), Stopped);
    p.expect_message(kPathNotSet);
    EXPECT_THROW(q.read_dbf(true, true, true), Stopped);
    q.set_path((dir.path() / "gone").string());
    p.expect_message(kNoSuchPath);
    EXPECT_THROW(q.readprice("600000"), Stopped);
    // A path of 61 characters is refused with an exception, and the path set before is kept.
    EXPECT_THROW(q.set_path(std::string(61, 'a')), std::invalid_argument);
    EXPECT_EQ(q.current()->path, (dir.path() / "gone").string());
    ASSERT_TRUE(q.choose("hjin"));
    // hjin only reports this message; read_dbf returns without a stop.
    p.expect_message("DOS版汇金暂不能用");
    q.read_dbf(true, true, true);
    EXPECT_TRUE(p.all_used());
}

TEST_F(QuoteSourcesTest, HoldingsTakeTheLastClosesAndTheLedgerTheIndexLevels) {
    if (!fs::is_directory(kReal)) GTEST_SKIP() << kReal << " is missing";
    Tr2Row open = holding("600400", 1);
    Tr2Row closed = holding("600400", 9, "P2026121009");
    Tr2Row none = holding("600999", 3);  // no day file
    Fund2Row last = ledger_row(Date(2026, 12, 1), "***");
    const std::string before = test::dump_tr2(*b.db);

    // ShowOnly returns "code:price" pairs and writes nothing: neither the holdings nor the
    // ledger's shz change.
    EXPECT_EQ(q.update_holdings(Display::ShowOnly), (std::vector<std::string>{"600400:5.99"}));
    EXPECT_EQ(test::dump_tr2(*b.db), before);
    EXPECT_DOUBLE_EQ(ledger().back().shz, 2000);

    // UpdateOnly returns nothing and writes. The open row takes 5.99, the row with a wth keeps 9,
    // and the code without a day file keeps 3.
    EXPECT_TRUE(q.update_holdings(Display::UpdateOnly).empty());
    EXPECT_DOUBLE_EQ(price2(open), 5.99);
    EXPECT_DOUBLE_EQ(price2(closed), 9);
    EXPECT_DOUBLE_EQ(price2(none), 3);
    // The second index "699001" is read from the file of 000001; the first code "代码" has
    // no file, so its level stays.
    Fund2Row f = ledger().back();
    EXPECT_EQ(f.row_id, last.row_id);
    // The last ledger row is updated in place rather than a new one being added. Its sz stays
    // 1000.
    EXPECT_DOUBLE_EQ(f.shz, 3376.5);
    EXPECT_DOUBLE_EQ(f.sz, 1000);

    stock("600400", "1");
    stock("000001", "1");
    stock("000002", "7");
    // 000002 has no price in studyRust, so its 7 stays and it is left out of the result.
    EXPECT_EQ(q.update_stock_list(Display::Both), (std::vector<std::string>{"000001:14.04", "600400:5.99"}));
    EXPECT_EQ(stocks_dump(), "000001|x|14.04\n000002|x|7\n600400|x|5.99\n");
    EXPECT_EQ(q.readprice("600400"), 5.99);
}

// The update as the program runs it, with the recalculation in its transaction: the new
// close is valued at once.
TEST_F(QuoteSourcesTest, TheHoldingsUpdateIsValuedInItsTransaction) {
    if (!fs::is_directory(kReal)) GTEST_SKIP() << kReal << " is missing";
    test::add_row(*b.db, "lx",
                  {{"Lx", "a"}, {"Lxm", "A股"}, {"Sxf_rate", "0.003"}, {"Yhs_rate", "0.001"}, {"Bzj_rate", "1"}});
    test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
    Tr2Row r = holding("600400", 1);  // 100 bought at 5
    r.price1 = 5, r.date1 = Date(2026, 1, 5);
    tables::save_row(*b.db, r);
    ledger_row(Date(2026, 12, 1), "***");
    // The recalculation runs after the update inside with_revaluation, so cost2 and income follow
    // the new close at once.
    ledger::with_revaluation(holdings, [&] { q.update_holdings(Display::UpdateOnly); });
    const Tr2Row after = b.reread(r);
    EXPECT_DOUBLE_EQ(after.price2, 5.99);
    EXPECT_DOUBLE_EQ(after.cost1, 500);
    EXPECT_DOUBLE_EQ(after.cost2, 599);                                          // 500 + 100 x 0.99
    EXPECT_FLOAT_EQ(static_cast<float>(after.income), 599 - 500 - 1.5f - 0.5f);  // less 0.3 % and 0.1 %
    EXPECT_FLOAT_EQ(holdings.totals().market, 599);
    EXPECT_FALSE(holdings.totals_out_of_date());
}

TEST_F(QuoteSourcesTest, CodeTablesAddUnlistedCodesWithoutPrice) {
    q.set_path(dir.path().string());
    // A copy is kept before the layout fields are set, so update_changed writes only the fields
    // that changed.
    Record r = *b.db->read(tables::table_def("hq_path"), q.current()->row_id);
    const Record before = r;
    // The records are 21 bytes long: a code at 1 of length 6, then a name at 7 of length 8, with
    // blank padding.
    for (auto [f, v] : {std::pair{"SZSUBTAB", "\\T"},
                        {"SZCODEFILE", "CODES.TXT"},
                        {"SZC1", "1"},
                        {"SZCLEN", "6"},
                        {"SZN1", "7"},
                        {"SZNLEN", "8"},
                        {"SZLEN", "21"},
                        {"SHCODEFILE", "sh.tnf"},
                        {"SHLEN", "21"},
                        {"SHC1", "1"},
                        {"SHCLEN", "6"},
                        {"SHN1", "7"},
                        {"SHNLEN", "8"}})
        r.set_text(f, v);
    b.db->update_changed(r, before);
    fs::create_directory(dir.path() / "t");
    // The folder and file are written in lower case while the source names "\T" and "CODES.TXT",
    // so the file must be found regardless of case.
    std::ofstream(dir.path() / "t" / "codes.txt", std::ios::binary)
        << "999999\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0       "
        << "A00001\xCD\xE2" + std::string(13, ' ') << "000002\xCD\xF2\xBF\xC6" + std::string(11, ' ')
        << "600000\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0       ";
    stock("600000", "10");
    const std::string missing = "找不到文件" + (dir.path() / "sh.tnf").string() + ",请检查!";
    p.expect_message(missing);
    // Only codes not yet in allstocks are offered; A00001 is not offered and 600000 is already
    // listed. The missing sh.tnf is reported and does not stop the run.
    EXPECT_EQ(q.supplement_codes(Display::ShowOnly), (std::vector<std::string>{"999999-浦发银行", "000002-万科"}));
    EXPECT_EQ(stocks_dump(), "600000|x|10\n");
    p.expect_message(missing);
    EXPECT_TRUE(q.supplement_codes(Display::UpdateOnly).empty());
    // UpdateOnly inserts the new codes with their names at price 0 and leaves 600000 as it was.
    EXPECT_EQ(stocks_dump(), "000002|万科|0\n600000|x|10\n999999|浦发银行|0\n");

    ASSERT_TRUE(q.choose("hjin"));
    // Both missing hjin code files are reported, one message each, and neither stops the run.
    p.expect_message("找不到文件" + (dir.path() / "sz.cod").string() + ",请检查!");
    p.expect_message("找不到文件" + (dir.path() / "sh.cod").string() + ",请检查!");
    q.supplement_codes(Display::Both);
    EXPECT_TRUE(p.all_used());
}

// The Shenzhen tables of the "dbf" source: prices, index levels and names.
void write_shenzhen_tables(const fs::path& dir) {
    using tables::DbaseWriter;
    // 0004 carries a price of 0, which the holdings test treats as no trade.
    DbaseWriter hq((dir / "Z_HQ.DBF").string(), {{"FZQDM", 'C', 4, 0}, {"FZJCJ", 'N', 9, 3}});
    hq.append({std::string("0001"), 17.09});
    hq.append({std::string("0002"), 8.24});
    hq.append({std::string("0004"), 0.0});
    hq.finish();
    DbaseWriter zs((dir / "z_zs.dbf").string(), {{"FZSMC", 'C', 12, 0}, {"FZJZS", 'N', 10, 3}});
    zs.append({std::string("深证综合指数"), 1300.5});
    zs.append({std::string("深证成份指数"), 13125.5});
    zs.finish();
    DbaseWriter zq((dir / "z_zqxx.dbf").string(), {{"FZQDM", 'C', 4, 0}, {"FZQJC", 'C', 8, 0}});
    zq.append({std::string("0002"), std::string("万  科Ａ")});
    zq.finish();
}

// One table of the "dbf" source missing: refused, naming it, before anything is written.
TEST_F(QuoteSourcesTest, DbfSourceWithATableMissingWritesNothing) {
    write_shenzhen_tables(dir.path());
    // The missing table must be named in the error, and nothing may reach allstocks before the
    // error.
    fs::remove(dir.path() / "z_zqxx.dbf");
    ASSERT_TRUE(q.choose("dbf"));
    stock("0001", "1");
    const std::string before = stocks_dump();
    try {
        q.read_dbf(true, true, true);
        ADD_FAILURE() << "read without z_zqxx.dbf";
    } catch (const tables::DbaseError& e) {
        EXPECT_NE(std::string(e.what()).find("z_zqxx.dbf"), std::string::npos) << e.what();
    }
    EXPECT_EQ(stocks_dump(), before);
}

class DbfSourceTest : public QuoteSourcesTest {
protected:
    void SetUp() override {
        // The skip comes before the base SetUp, so no rows or files are made when the real folder
        // is absent.
        if (!fs::is_directory(kReal)) GTEST_SKIP() << kReal << " is missing";
        QuoteSourcesTest::SetUp();
        write_shenzhen_tables(dir.path());
        cut_show128(dir.path() / "show128.dbf");
        ASSERT_TRUE(q.choose("dbf"));
    }
};

TEST_F(DbfSourceTest, PricesAndIndexLevelsGoIntoHoldingsAndTodaysMarketRow) {
    Tr2Row sz = holding("0002", 1);
    Tr2Row zero = holding("0004", 2);  // no trade: the old price stays
    Tr2Row sh = holding("600000", 3);
    ledger_row(Date(2026, 12, 1), "***", 1.25);
    ledger_row(Date(2026, 12, 5), "zs", 1.3);  // a payment after the last market row
    p.expect_message(kPricesUpdated);
    p.expect_message(kShenzhenIndexUpdated);
    p.expect_message(kShanghaiIndexUpdated);
    q.update_holdings(Display::Both);
    EXPECT_DOUBLE_EQ(price2(sz), 8.24);
    EXPECT_DOUBLE_EQ(price2(zero), 2);
    EXPECT_DOUBLE_EQ(price2(sh), 13.21);
    std::vector<Fund2Row> rows = ledger();
    // The three rows are the two made here plus today's market row.
    ASSERT_EQ(rows.size(), 3u);
    const Fund2Row& today = rows.back();
    EXPECT_EQ(today.dt, clock.today());
    EXPECT_EQ(today.pycode, "***");
    EXPECT_EQ(today.name, "市场");
    EXPECT_DOUBLE_EQ(today.input, 0);
    // Today's market row copies the price of 1.3 from the latest row, the zs payment, and takes an
    // input of 0.
    EXPECT_DOUBLE_EQ(today.price, 1.3);
    EXPECT_DOUBLE_EQ(today.sz, 13126);  // 13125.5 to the even neighbour
    EXPECT_DOUBLE_EQ(today.shz, 2306);  // 000008, flagged deleted in the exchange's file
    EXPECT_EQ(rows[0].dt, Date(2026, 12, 1));

    // Again on the same day: today's row is updated, no new one.
    p.expect_message(kShenzhenIndexUpdated);
    p.expect_message(kShanghaiIndexUpdated);
    // With these flags only the two index messages come. Today's row is found by its date and
    // rewritten.
    q.read_dbf(false, true, false);
    EXPECT_EQ(ledger().size(), 3u);
    EXPECT_TRUE(p.all_used());
}

TEST_F(DbfSourceTest, CodeUpdateAddsNamesFromTheSecuritiesTable) {
    stock("0001", "1");
    stock("600000", "2");
    // Two of the added codes are the unlisted Shenzhen codes 0002 and 0004.
    p.expect_message("股票代码价格表更新完毕,补充了" + std::to_string(2 + 2350) + "个股票.");
    p.expect_message(kDbfUpdated);
    q.supplement_codes(Display::Both);
    const std::string all = stocks_dump();
    // Listed codes take the new prices, and 0002 takes its name from z_zqxx. 0004 has neither a
    // name nor a price. 000008 comes from show128 even though it is flagged deleted.
    for (const char* row : {"\n0001|x|17.09\n", "\n0002|万  科Ａ|8.24\n", "\n0004||0\n", "\n600000|x|13.21\n",
                            "\n000008|综合指数|2306.194\n"})
        EXPECT_NE(all.find(row), std::string::npos) << row;
    EXPECT_TRUE(p.all_used());
}

}  // namespace
}  // namespace durafin::marketdata
