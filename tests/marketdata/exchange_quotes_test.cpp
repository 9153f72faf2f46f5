// The exchange quote file update on the real Shanghai and Shenzhen files, read in place,
// and on missing and malformed files made here.
#include "core/marketdata/exchange_quotes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/tables/dbase_file.h"
#include "support/ledger_fixture.h"

namespace durafin::marketdata {
namespace {

namespace fs = std::filesystem;
using tables::Record;

fs::path real(const std::string& relative) { return fs::path(DURAFIN_REAL_FIXTURES) / "exchange-dbf" / relative; }

class ExchangeQuotesTest : public test::LedgerTest {
protected:
    void stock(const std::string& code, const std::string& price) {
        test::add_row(*b.db, "allstocks", {{"CODE", code}, {"NAME", "旧名"}, {"PRICE", price}});
    }
    // "CODE NAME PRICE" of a listed code, "" when not listed.
    std::string listed(const std::string& code) {
        auto rows = b.db->select(tables::table_def("allstocks"), "CODE", {"\"CODE\" = ?", {code}});
        if (rows.empty()) return "";
        return rows[0].text("CODE") + " " + rows[0].text("NAME") + " " + rows[0].text("PRICE");
    }
    std::string dump(const char* table) {
        std::string s;
        for (const Record& r : b.db->select(tables::table_def(table), tables::kNaturalOrder))
            s += r.text("CODE") + "|" + r.text("NAME") + "|" +
                 r.text(table == std::string("allstocks") ? "PRICE" : "PRICE2") + "\n";
        return s;
    }

    reference::IndexLevels levels{*b.db, stocks};
    reference::Settings settings{*b.db, p, clock, stocks, lookups, levels};
    ExchangeQuotes quotes{*b.db, settings};
    const ExchangeFiles files2010{real("mock-stock_2010-11/SHOW2003.DBF"), real("mock-stock_2010-11/SJSHQ.DBF")};
};

TEST_F(ExchangeQuotesTest, Files2010GiveLastTradesAndNewCodes) {
    if (!fs::is_directory(real(""))) GTEST_SKIP() << real("") << " is missing";
    stock("601168", "10");
    stock("600000", "9.99");
    test::add_row(*b.db, "code_n_p", {{"CODE", "601168"}, {"NAME", "西矿"}, {"PRICE2", "1"}});
    std::vector<std::string> shown;
    ExchangeCounts n = quotes.update(files2010, [&](const std::string& t) { shown.push_back(t); });
    // Shanghai rows from the first code not below "5" on; every Shenzhen row but its date record.
    EXPECT_EQ(n.shanghai, 1307);
    EXPECT_EQ(n.shenzhen, 1741);
    ASSERT_EQ(shown.size(), 1307u + 1741u + 1u);
    EXPECT_EQ(shown[1306], "请等，上海已处理1307个记录         ");
    EXPECT_EQ(shown[1307 + 1740], "请等，深圳已处理1741个记录          ");
    EXPECT_EQ(shown.back(), kUpdateDone);

    EXPECT_EQ(listed("601168"), "601168 旧名 17.33");  // the last trade, not the ask 17.34
    EXPECT_EQ(listed("600000"), "600000 旧名 13.21");
    EXPECT_EQ(listed("510012"), "510012 申赎资金 0");  // flagged deleted, no trade: inserted at 0
    EXPECT_EQ(listed("000000"), "");                   // Shenzhen's first row holds the file's date
    EXPECT_EQ(listed("000002"), "000002 万  科Ａ 8.24");
    EXPECT_EQ(listed("000008"), "000008 ST宝利来 0");  // Shenzhen's; the Shanghai index row was skipped
    EXPECT_EQ(b.db->count(tables::table_def("allstocks")), 1307 + 1741);
    // The code/price list follows the stock list.
    EXPECT_EQ(dump("code_n_p"), "601168|旧名|17.33\n");

    const std::string before = dump("allstocks");
    quotes.update(files2010);
    EXPECT_EQ(dump("allstocks"), before);
}

// What the window shows beside the stock list: every record's code, name and price field.
TEST_F(ExchangeQuotesTest, PreviewShowsTheCodeNamePriceFieldsOfEveryRecord) {
    if (!fs::is_directory(real(""))) GTEST_SKIP() << real("") << " is missing";
    auto find = [](const QuotePreview& p, const std::string& code) {
        for (const QuotePreview::Line& l : p.lines)
            if (l.code == code) return l;
        return QuotePreview::Line{"", "", -1};
    };
    const QuotePreview sh = shanghai_preview(files2010.shanghai);
    EXPECT_EQ(std::string(sh.code_field) + sh.name_field + sh.price_field, "S1S2S8");
    EXPECT_EQ(sh.lines.size(), static_cast<size_t>(tables::DbaseReader(files2010.shanghai.string()).record_count()));
    EXPECT_DOUBLE_EQ(find(sh, "601168").price, 17.33);
    const QuotePreview sz = shenzhen_preview(files2010.shenzhen);
    EXPECT_EQ(std::string(sz.code_field) + sz.name_field + sz.price_field, "HQZQDMHQZQJCHQZJCJ");
    ASSERT_EQ(sz.lines.size(), 1742u);
    EXPECT_EQ(sz.lines[0].code + " " + sz.lines[0].name, "000000 20101118");
    EXPECT_EQ(find(sz, "000002").name, "万  科Ａ");
    EXPECT_DOUBLE_EQ(find(sz, "000002").price, 8.24);
    // A missing file, or one without the fields, shows nothing.
    EXPECT_TRUE(shanghai_preview(b.db->account_dir() / "SHOW2003.DBF").lines.empty());
    EXPECT_TRUE(shanghai_preview(files2010.shenzhen).lines.empty());
}

TEST_F(ExchangeQuotesTest, File2016KeepsThePriceOfRowsWithoutTradeOrAsk) {
    if (!fs::is_directory(real(""))) GTEST_SKIP() << real("") << " is missing";
    stock("501006", "1.5");
    stock("600000", "9.99");
    quotes.update({real("ChinaStock_2016-05/show2003.dbf"), real("ChinaStock_2016-03/sjshq.dbf")});
    EXPECT_EQ(listed("501006"), "501006 旧名 1.5");
    EXPECT_NE(listed("600000"), "600000 旧名 9.99");
}

// A good Shanghai file with a missing Shenzhen one, and a Shenzhen file given for the
// Shanghai one (it has no S1): refused naming the file, before anything is written.
TEST_F(ExchangeQuotesTest, AMissingOrMalformedFileWritesNothing) {
    test::TempDir dir;
    const ExchangeFiles files{dir.path() / kShanghaiFile, dir.path() / kShenzhenFile};
    tables::DbaseWriter sh(files.shanghai.string(),
                           {{"S1", 'C', 6, 0}, {"S2", 'C', 8, 0}, {"S8", 'N', 8, 3}, {"S10", 'N', 8, 3}});
    sh.append({std::string("601168"), std::string("西部矿业"), 17.33, 17.34});
    sh.finish();
    tables::DbaseWriter sz(files.shenzhen.string(),
                           {{"HQZQDM", 'C', 6, 0}, {"HQZQJC", 'C', 8, 0}, {"HQZJCJ", 'N', 9, 3}});
    sz.append({std::string("000000"), std::string("20101118"), 0.0});  // the file's date record
    sz.append({std::string("000002"), std::string("万  科Ａ"), 8.24});
    sz.finish();

    stock("601168", "10");
    const std::string before = dump("allstocks");
    EXPECT_THROW(quotes.update({files.shanghai, dir.path() / "NONE.DBF"}), tables::DbaseError);
    try {
        quotes.update({files.shenzhen, files.shenzhen});
        FAIL();
    } catch (const tables::DbaseError& e) {
        EXPECT_NE(std::string(e.what()).find("缺少字段S1"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("SJSHQ.DBF"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dump("allstocks"), before);
    const ExchangeCounts n = quotes.update(files);  // the good pair goes through
    EXPECT_EQ(listed("601168"), "601168 旧名 17.33");
    EXPECT_EQ(listed("000002"), "000002 万  科Ａ 8.24");
    EXPECT_EQ(listed("000000"), "");  // the date record is no stock
    EXPECT_EQ(n.shenzhen, 1);
}

TEST(ExchangeLinks, AddressesBecomeTwoLinksAndOnlyWebSchemesOpen) {
    test::TempDir dir;
    EXPECT_TRUE(download_addresses(dir.path()).empty());
    std::ofstream(dir.path() / "sjlj.txt") << "http://a.example/q\n\n  ftp://b.example  \n";
    EXPECT_EQ(download_addresses(dir.path()), (std::vector<std::string>{"http://a.example/q", "ftp://b.example"}));
    EXPECT_EQ(download_links("http://a.example/q"),
              (std::vector<std::string>{"http://a.example/q/SHOW2003.DBF", "http://a.example/q/SJSHQ.DBF"}));
    for (const char* ok : {"http://x/SHOW2003.DBF", "HTTPS://x", "ftp://x"}) EXPECT_TRUE(openable_link(ok)) << ok;
    for (const char* no : {"file:///etc/passwd", "javascript:x", "c:\\x.exe", ""})
        EXPECT_FALSE(openable_link(no)) << no;
    EXPECT_EQ(exchange_files(dir.path()).shanghai, dir.path() / "SHOW2003.DBF");
}

}  // namespace
}  // namespace durafin::marketdata
