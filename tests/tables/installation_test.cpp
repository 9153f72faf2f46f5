// A new installation: reserved accounts, reference data, the empty template, the demo book,
// the refusal to install twice, and the CSV loader's errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/common/prompter.h"
#include "core/common/text.h"
#include "core/reference/lookups.h"
#include "core/tables/installation.h"
#include "core/tables/rows.h"
#include "support/temp_dir.h"

namespace durafin::tables {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Reads the whole file in binary mode, so byte comparisons before and after are exact.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates the file and writes the text without newline translation.
void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Lists every file and directory under dir, at any depth, as a path relative to dir. The set makes
// the comparison independent of the order in which entries are listed.
std::set<std::string> tree(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
    return names;
}

struct TypeRates {
    std::string name;
    double zk, sxf, yhs, bzj;
};

// Reads the lx table with raw SQL, keyed by Lx, so rows the catalogue hides are included.
std::map<std::string, TypeRates> types(Database& db) {
    std::map<std::string, TypeRates> out;
    SQLite::Statement q(db.sql(), "SELECT Lx, Lxm, Zk_rate, Sxf_rate, Yhs_rate, Bzj_rate FROM lx");
    while (q.executeStep())
        out[q.getColumn(0).getString()] = {q.getColumn(1).getString(), q.getColumn(2).getDouble(),
                                           q.getColumn(3).getDouble(), q.getColumn(4).getDouble(),
                                           q.getColumn(5).getDouble()};
    return out;
}

// A string comparison: the wth must begin with "P" followed by a character below 'A'.
// "P2011010500" passes, while "", "PA1" and "###" fail.
bool is_closed(const std::string& wth) { return wth >= "P" && wth < "PA"; }
// Passes strings sorting strictly between "0" and "999999", such as a run of digits like
// "12345678901". It rejects "" and "###", because '#' sorts below '0', and rejects "P…", because
// 'P' sorts above '9'.
bool is_pending(const std::string& wth) { return wth > "0" && wth < "999999"; }

TEST(Installation, FreshInstallationHasTheReservedAccountsAndTheReferenceData) {
    TempDir t;
    const fs::path dir = t.path() / "inst";
    create_installation(dir, false);

    for (const char* sub : {"user", "demo", "empty"}) EXPECT_TRUE(fs::exists(dir / sub / kAccountFile)) << sub;
    auto db = Database::open(dir);
    auto accounts = load_rows<AccountRow>(*db, kNaturalOrder);
    // There are exactly two accounts in natural order, user first and marked current, then demo.
    // The "empty" account file has no account row.
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].user_name, "我的帐户");
    EXPECT_EQ(accounts[0].subdir, "user");
    EXPECT_EQ(accounts[1].user_name, "示范帐户");
    EXPECT_EQ(accounts[1].subdir, "demo");
    for (const AccountRow& a : accounts) EXPECT_EQ(a.user_password, "") << a.user_name;
    EXPECT_TRUE(accounts[0].now);
    EXPECT_FALSE(accounts[1].now);

    auto lx = types(*db);
    for (const char* code : {"a", "b", "j", "g", "qh", "if", "xj", "dss", "zzc", "zzz"})
        EXPECT_TRUE(lx.count(code)) << code;
    EXPECT_EQ(lx["xj"].zk, 1);
    EXPECT_EQ(lx["xj"].sxf, 0);
    EXPECT_LT(lx["if"].bzj, 1);
    EXPECT_EQ(db->count(table_def("lx"), {"\"Lx\" IN ('zzc', 'zzz')", {}}), 0);  // hidden by the catalogue
    for (const auto& [code, type] : lx) {  // a type name fits the holdings' LXM (text 6)
        if (code != "zzc" && code != "zzz") {
            EXPECT_LE(gbk_width(type.name), 6) << code;
        }
    }

    ScriptedPrompter silent;
    reference::StockList stocks(*db);
    reference::Lookups look(*db, silent, stocks);
    EXPECT_EQ(look.code_to_lx("600036"), "a");  // Shanghai A share
    EXPECT_EQ(look.code_to_lx("000858"), "a");  // Shenzhen A share
    EXPECT_EQ(look.code_to_lx("300750"), "a");
    EXPECT_EQ(look.code_to_lx("200869"), "b");
    EXPECT_EQ(look.code_to_lx("510300"), "j");
    EXPECT_EQ(look.code_to_lx("019740"), "g");
    EXPECT_EQ(look.code_to_lx("60"), "???");
    // Within each code_to_lx row, Code1 and Code2 have the same length.
    for (const Record& r : db->select(table_def("code_to_lx")))
        EXPECT_EQ(r.text("Code1").size(), r.text("Code2").size()) << r.text("Order");

    // Index names and codes for the performance chart: a code row follows each name row.
    auto params = db->select(table_def("parameter"), kNaturalOrder);
    std::map<std::string, std::string> following;
    // Maps each NAME to the PARA of the row after it in natural order. The i + 1 < size test
    // leaves out the last row and avoids the unsigned wrap of size() - 1 when the table is empty.
    for (size_t i = 0; i + 1 < params.size(); ++i) following[params[i].text("NAME")] = params[i + 1].text("PARA");
    EXPECT_EQ(following["s1name"], "399001");
    EXPECT_EQ(following["s2name"], "699001");
    EXPECT_EQ(db->count(table_def("hq_path"), {"\"NOW\" = 1", {}}), 1);
    EXPECT_EQ(db->count(table_def("tzlx"), {"\"Xabc\" = 'y' AND NOT (\"C1\" OR \"C2\" OR \"C5\" OR \"C9\")", {}}), 1);
    EXPECT_GT(db->count(table_def("qs")), 3);

    // Every account file, demo included when created without demo data, starts with no tr2 or
    // fund2 rows and three bi rows. Exactly one of those is current, with code rmb at rate 1.
    for (const char* sub : {"user", "demo", "empty"}) {
        db->attach_account(dir / sub);
        EXPECT_EQ(db->count(table_def("tr2")), 0) << sub;
        EXPECT_EQ(db->count(table_def("fund2")), 0) << sub;
        EXPECT_EQ(db->count(table_def("bi")), 3) << sub;
        EXPECT_EQ(db->count(table_def("bi"), {"\"Now\" = 1 AND \"Code\" = 'rmb' AND \"Rate\" = 1", {}}), 1) << sub;
        db->detach_account();
    }
}

TEST(Installation, CreatingAgainIsRefusedAndChangesNothing) {
    TempDir t;
    const fs::path dir = t.path() / "inst";
    create_installation(dir, false);
    const std::string before = read_bytes(dir / kSharedFile);
    const auto files = tree(dir);
    // A second installation is refused with and without the demo flag. The shared file's bytes and
    // the directory tree are then checked as unchanged.
    for (bool demo : {false, true}) {
        try {
            create_installation(dir, demo);
            ADD_FAILURE() << "second installation accepted";
        } catch (const InstallationError& e) {
            EXPECT_NE(std::string(e.what()).find("该目录已有Durafin安装"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(read_bytes(dir / kSharedFile), before);
    EXPECT_EQ(tree(dir), files);

    // An account data file left without the shared database is not overwritten either.
    TempDir u;
    fs::create_directories(u.path() / "demo");
    write_text(u.path() / "demo" / kAccountFile, "not ours");
    // An account file alone is enough for a refusal. Its bytes are kept, and no shared file is
    // created.
    EXPECT_THROW(create_installation(u.path(), true), InstallationError);
    EXPECT_EQ(read_bytes(u.path() / "demo" / kAccountFile), "not ours");
    EXPECT_FALSE(fs::exists(u.path() / kSharedFile));
}

// Only the installing user can read the book; nothing of the build is left beside it.
TEST(Installation, FoldersAndFilesArePrivateAndNothingIsLeftBeside) {
    TempDir t;
    // A build folder named after the target, with a leading dot and a suffix, stands beside it.
    // The tree checked next shows it removed.
    fs::create_directories(t.path() / ".inst.durafin-init" / "demo");  // left by a killed run
    create_installation(t.path() / "inst", true);
    EXPECT_EQ(tree(t.path()),
              (std::set<std::string>{"inst", "inst/SJLJ.TXT", "inst/demo", "inst/demo/account.db", "inst/durafin.db",
                                     "inst/empty", "inst/empty/account.db", "inst/user", "inst/user/account.db"}));
    for (const auto& e : fs::recursive_directory_iterator(t.path() / "inst")) {
        // Directories must be owner-only read, write and search, and files owner-only read and
        // write, with no group or other bits.
        fs::perms want = e.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
        EXPECT_EQ(e.status().permissions(), want) << e.path();
    }
    EXPECT_EQ(fs::status(t.path() / "inst").permissions(), fs::perms::owner_all);

    // Into an existing folder holding other files: the folder and its files stay.
    write_text(t.path() / "mine.txt", "kept");
    // Installing into the temp folder itself keeps mine.txt and leaves no incomplete installation.
    create_installation(t.path(), false);
    EXPECT_EQ(read_bytes(t.path() / "mine.txt"), "kept");
    EXPECT_TRUE(fs::exists(t.path() / "user" / kAccountFile));
    EXPECT_FALSE(is_incomplete_installation(t.path()));
}

// One demo installation is built for the whole suite, and each test opens its own Database on the
// demo account. A test that wrote to the files would change what later tests see.
class InstallationDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        create_installation(dir_->path() / "inst", true);
    }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override {
        db = Database::open(dir_->path() / "inst");
        db->attach_account(dir_->path() / "inst" / "demo");
    }
    // Builds a new Lookups with a silent prompter on each call and returns its rate for the given
    // qsdm and zjzh.
    double birate(const std::string& qsdm, const std::string& zjzh) {
        ScriptedPrompter silent;
        reference::StockList stocks(*db);
        return reference::Lookups(*db, silent, stocks).zjzh_to_birate(qsdm, zjzh);
    }
    static TempDir* dir_;
    std::unique_ptr<Database> db;
};
TempDir* InstallationDemo::dir_ = nullptr;

TEST_F(InstallationDemo, TheDemoAccountIsOfferedAndTheOwnersAccountStaysEmpty) {
    // Only the demo account is marked current after an installation made with demo data.
    for (const AccountRow& a : load_rows<AccountRow>(*db, kNaturalOrder)) EXPECT_EQ(a.now, a.user_name == "示范帐户");
    EXPECT_GT(db->count(table_def("tr2")), 10);
    db->attach_account(dir_->path() / "inst" / "user");
    EXPECT_EQ(db->count(table_def("tr2")), 0);
    EXPECT_EQ(db->count(table_def("sph")), 0);
    db->attach_account(dir_->path() / "inst" / "empty");
    EXPECT_EQ(db->count(table_def("tr2")), 0);
}

TEST_F(InstallationDemo, ThePendingOrderHasItsFrozenFunds) {
    auto lx = types(*db);
    auto rows = load_rows<Tr2Row>(*db);
    std::vector<Tr2Row> orders, frozen;
    for (const Tr2Row& r : rows) {
        // Pending rows are split by code, with xj rows kept as frozen funds and all others as
        // orders. The demo must hold exactly one of each.
        if (!is_pending(r.wth)) continue;
        (r.code == "xj" ? frozen : orders).push_back(r);
    }
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(frozen.size(), 1u);
    const Tr2Row& o = orders[0];
    const Tr2Row& f = frozen[0];
    EXPECT_EQ(o.wth.size(), 11u);  // "yymmddhhnn" + counter
    EXPECT_EQ(f.wth, o.wth);
    EXPECT_EQ(f.cj_dh, "冻结资金");
    EXPECT_EQ(f.lx, "xj");
    EXPECT_EQ(f.qsdm, o.qsdm);
    EXPECT_EQ(f.zjzh, o.zjzh);
    EXPECT_EQ(f.date1, o.date1);
    // The frozen amount is minus the order's amt × price1 × bzj of its type, to within half a
    // cent.
    EXPECT_NEAR(f.amt, -(o.amt * o.price1 * lx.at(o.lx).bzj), 0.005);
    EXPECT_EQ(o.price1, o.price2);
}

TEST_F(InstallationDemo, HoldingsAgreeWithTheirTypesAndTheTotals) {
    auto lx = types(*db);
    std::map<std::string, double> prices;
    for (const Record& r : db->select(table_def("code_n_p"))) prices[r.text("CODE")] = r.number("PRICE2");
    std::set<std::string> brokers;
    for (const Record& r : db->select(table_def("qs"))) brokers.insert(r.text("Qsdm"));

    double cost = 0, market = 0, discount = 0, per = 0;
    const Tr2Row *zzc = nullptr, *zzz = nullptr;
    auto rows = load_rows<Tr2Row>(*db, kNaturalOrder);
    int open_positions = 0, closed = 0;
    for (const Tr2Row& r : rows) {
        SCOPED_TRACE(r.wth + " " + r.qsdm + " " + r.zjzh + " " + r.code);
        // The "###" rows are the zzc and zzz totals. They are checked against the sums after the
        // loop and are not added to them.
        if (r.wth == "###") {
            EXPECT_TRUE(r.code == "zzc" || r.code == "zzz");
            (r.code == "zzc" ? zzc : zzz) = &r;
            EXPECT_EQ(r.qsdm, r.code);
            EXPECT_EQ(r.lx, r.code);
            continue;
        }
        ASSERT_TRUE(lx.count(r.lx));
        const TypeRates& type = lx.at(r.lx);
        EXPECT_TRUE(brokers.count(r.qsdm));
        EXPECT_EQ(r.zk_rate, type.zk);
        EXPECT_EQ(r.lxm, type.name);
        EXPECT_FLOAT_EQ(static_cast<float>(r.birate), static_cast<float>(birate(r.qsdm, r.zjzh)));
        EXPECT_TRUE(prices.count(r.code)) << "code missing from code_N_P";
        // A closed row's wth is 11 characters, "P", then date2 as yyyymmdd, then "00". It is
        // checked here and skips the cash and position checks, but it still enters the sums.
        if (is_closed(r.wth)) {
            ++closed;
            EXPECT_EQ(r.wth.size(), 11u);
            EXPECT_EQ(r.wth.substr(9), "00");
            EXPECT_EQ(r.wth.substr(1, 8),
                      r.date2.iso().substr(0, 4) + r.date2.iso().substr(5, 2) + r.date2.iso().substr(8, 2));
            continue;
        }
        if (r.lx == "xj") {
            EXPECT_EQ(r.code, "xj");
            EXPECT_EQ(r.gddm, "xj");
            EXPECT_EQ(r.name, "现金");
            EXPECT_EQ(r.price1, 1);
            EXPECT_EQ(r.price2, 1);
            EXPECT_EQ(r.cost1, r.amt);
            EXPECT_EQ(r.cost2, r.amt);
            // A cash row values at 1, so its cost1 and cost2 both equal its amt.
            EXPECT_EQ(r.amt, std::round(r.amt));  // the recalculation totals round(AMT) of cash rows
        } else {
            if (r.wth.empty()) {
                ++open_positions;
                EXPECT_EQ(r.price2, prices.at(r.code)) << "current price differs from code_N_P";
            }
            // cost1 = amt × price1 × bzj, and cost2 rounds cost1 + bs × amt × (price2 − price1).
            // With amt 100, price1 10, price2 12 and bzj 1: cost1 is 1000 and cost2 is 1200 at bs
            // 1, or 800 at bs −1.
            EXPECT_NEAR(r.cost1, r.amt * r.price1 * type.bzj, 0.005);
            EXPECT_EQ(r.cost2, std::nearbyint(r.cost1 + r.bs * r.amt * (r.price2 - r.price1)));
            EXPECT_NEAR(r.sxf, std::fabs(r.cost1) * type.sxf, 0.005);
            EXPECT_NEAR(r.yhs, std::fabs(r.cost1) * type.yhs, 0.005);
            EXPECT_NEAR(r.income, r.cost2 - r.cost1 - r.sxf - r.yhs, 0.005);
            // inc is income as a percentage of cost1.
            EXPECT_NEAR(r.inc, r.income * 100 / r.cost1, 0.0001);
        }
        // Totals are converted with each row's birate. The discounted total applies zk_rate only
        // to a positive cost2: 1000 at 0.8 gives 800, while −500 stays −500.
        cost += r.cost1 * r.birate;
        market += r.cost2 * r.birate;
        discount += (r.cost2 > 0 ? r.zk_rate * r.cost2 : r.cost2) * r.birate;
        per += r.per;
    }
    EXPECT_GE(open_positions, 8);
    EXPECT_GE(closed, 4);
    ASSERT_TRUE(zzc && zzz);
    EXPECT_NEAR(zzc->cost2, market, 0.01);
    EXPECT_NEAR(zzc->cost1, cost, 0.01);
    EXPECT_NEAR(zzc->amt, cost, 0.01);
    // The zzc row's price2 is the ratio of market value to cost.
    EXPECT_NEAR(zzc->price2, market / cost, 1e-6);
    EXPECT_NEAR(zzc->income, market - cost, 0.01);
    EXPECT_EQ(zzz->cost2, std::nearbyint(discount));
    EXPECT_NEAR(zzz->cost1, cost, 0.01);
    EXPECT_NEAR(zzz->income, discount - cost, 0.01);
    EXPECT_EQ(zzc->per, 100);
    EXPECT_NEAR(per, 100, 0.1);  // shares of the portfolio, 2 decimals each
}

TEST_F(InstallationDemo, EveryClosedLotHasItsSellRow) {
    std::map<std::string, double> bought, sold;  // by closing mark
    for (const Tr2Row& r : load_rows<Tr2Row>(*db, "For_PC")) {
        (r.amt > 0 ? bought : sold)[r.wth] += r.amt;
        EXPECT_FALSE(r.cj_dh.empty());
    }
    EXPECT_GE(bought.size(), 3u);
    // sold[mark] inserts 0 for a mark with no sell row, so a missing sell shows as 0 instead of
    // −amt.
    for (const auto& [mark, amt] : bought) EXPECT_EQ(sold[mark], -amt) << mark;
}

TEST_F(InstallationDemo, FundLedgerRunsAndUnitsAgree) {
    auto rows = load_rows<Fund2Row>(*db);
    ASSERT_GE(rows.size(), 20u);
    // The first fund2 row is the manager's, with pycode "@@@".
    EXPECT_EQ(rows.front().pycode, "@@@");
    EXPECT_EQ(rows.front().name, "管理人");
    EXPECT_EQ(rows.front().xabc, "y");
    std::set<std::string> xabc, investors;
    for (const Record& r : db->select(table_def("tzlx"))) xabc.insert(r.text("Xabc"));
    double fund = 0;
    int last_num = 0, market_rows = 0;
    for (const Fund2Row& r : rows) {
        SCOPED_TRACE(r.dt.iso() + " " + r.pycode);
        EXPECT_EQ(r.input, std::trunc(r.input));
        fund += r.input;
        // fund is the running sum of input, compared exactly, so each input must be a whole number
        // for the sum to stay exact.
        EXPECT_EQ(r.fund, fund);
        EXPECT_GT(r.sz, 1000);
        EXPECT_GT(r.shz, 1000);
        // Market rows, pycode "***", carry no payment serial and are skipped by the serial and
        // investor checks.
        if (r.pycode == "***") {
            ++market_rows;
            EXPECT_EQ(r.name, "市场");
            continue;
        }
        EXPECT_TRUE(xabc.count(r.xabc));
        // Payment serials rise strictly through the ledger, in the order load_rows returns.
        EXPECT_GT(r.num, last_num);  // payment serials
        last_num = r.num;
        if (r.input != 0) {
            // units = input / price, to within 0.006.
            EXPECT_NEAR(r.unit, r.input / r.price, 0.006);
        }
        if (r.pycode != "@@@") investors.insert(r.pycode);
    }
    EXPECT_GE(market_rows, 20);
    EXPECT_EQ(investors, (std::set<std::string>{"ls", "ww", "zs"}));
    auto totals = load_rows<Tr2Row>(*db, "", {"\"CODE\" = 'zzz'", {}});
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(rows.back().pycode, "***");
    EXPECT_EQ(rows.back().fund, totals[0].cost2);  // today's market row takes the discounted total
    // A settled withdrawal: the same serial on the withdrawal and the investment it consumed.
    double units = 0;
    int settled = 0;
    for (const Fund2Row& r : rows)
        if (r.czxh == 1) units += r.unit, ++settled;
    EXPECT_EQ(settled, 2);
    EXPECT_NEAR(units, 0, 0.01);

    std::map<std::string, std::string> introduced_by;
    // Maps each PYCODE to its YJZ. A non-empty YJZ must itself be a PYCODE in addr.
    for (const Record& r : db->select(table_def("addr"))) introduced_by[r.text("PYCODE")] = r.text("YJZ");
    EXPECT_EQ(introduced_by.size(), 3u);
    int introduced = 0;
    for (const auto& [code, by] : introduced_by)
        if (!by.empty()) {
            EXPECT_TRUE(introduced_by.count(by)) << code;
            ++introduced;
        }
    EXPECT_GE(introduced, 1);
}

TEST_F(InstallationDemo, CurrenciesAndGroupsCoverTheHoldings) {
    std::set<std::string> currencies, grouped;
    for (const Record& r : db->select(table_def("bi"))) currencies.insert(r.text("Code"));
    for (const Record& r : db->select(table_def("zh_bi"))) EXPECT_TRUE(currencies.count(r.text("Bicode")));
    // Exactly one zh_bi row uses a currency other than rmb.
    EXPECT_EQ(db->count(table_def("zh_bi"), {"\"Bicode\" <> 'rmb'", {}}), 1);
    for (const Record& r : db->select(table_def("groups"))) grouped.insert(r.text("Code"));
    // Every holding's code except the two total rows must appear in groups.
    for (const Tr2Row& r : load_rows<Tr2Row>(*db, kNaturalOrder))
        if (r.lx != "zzc" && r.lx != "zzz") {
            EXPECT_TRUE(grouped.count(r.code)) << r.code;
        }
    EXPECT_EQ(db->count(table_def("sph"), {"\"Amt1\" = ''", {}}), 1);  // one action still to apply
}

TEST(InstallationData, ShippedDataDirFollowsTheEnvironment) {
    const char* old = std::getenv("DURAFIN_DATA");
    // The value is copied before setenv, because setenv may replace the storage that old points
    // to.
    std::string saved = old ? old : "";
    setenv("DURAFIN_DATA", "/somewhere/else", 1);
    EXPECT_EQ(shipped_data_dir(), fs::path("/somewhere/else"));
    unsetenv("DURAFIN_DATA");
    // With the variable unset, the build's source data directory is used. It is put back only if
    // it was set before.
    EXPECT_EQ(shipped_data_dir(), fs::path(DURAFIN_SOURCE_DATA_DIR));
    if (old) setenv("DURAFIN_DATA", saved.c_str(), 1);
}

TEST(InstallationData, CsvQuotingAndLineNumbers) {
    // The input has a UTF-8 byte-order mark, CRLF endings, a blank second line, a quoted comma,
    // doubled quotes, a quoted newline, and a trailing empty field.
    auto r = parse_csv(
        "\xEF\xBB\xBF"
        "a,b,c\r\n\r\n1,\"x, y\",\"say \"\"hi\"\"\"\n2,\"two\nlines\",\n3,,z",
        "t.csv");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].fields, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r[1].line, 3);
    EXPECT_EQ(r[1].fields, (std::vector<std::string>{"1", "x, y", "say \"hi\""}));
    EXPECT_EQ(r[2].line, 4);
    EXPECT_EQ(r[2].fields, (std::vector<std::string>{"2", "two\nlines", ""}));
    EXPECT_EQ(r[3].line, 6);
    EXPECT_EQ(r[3].fields, (std::vector<std::string>{"3", "", "z"}));
    for (const char* bad : {"a,b\n1,\"open\n", "a,b\n1,\"x\"y\n", "a,b\n1,x\"y\n"}) {
        try {
            parse_csv(bad, "t.csv");
            ADD_FAILURE() << bad;
        } catch (const DataFileError& e) {
            EXPECT_NE(std::string(e.what()).find("t.csv第2行"), std::string::npos) << e.what();
        }
    }
}

// A copy of the shipped data with one file changed.
struct BadData {
    // t is declared before data, so the temporary directory exists when data's initialiser reads
    // t.path().
    TempDir t;
    fs::path data = t.path() / "data";
    // Copies the whole shipped data tree and then overwrites one file, so each case has exactly
    // one bad file.
    BadData(const std::string& file, const std::string& text) {
        fs::copy(shipped_data_dir(), data, fs::copy_options::recursive);
        write_text(data / file, text);
    }
};

TEST(InstallationData, ABadRowFailsNamingFileAndLineAndLeavesNothingBehind) {
    struct Case {
        const char* file;
        const char* text;
        const char* line;  // "" when the error is about the whole file
        const char* says;
    } cases[] = {
        {"reference/lx.csv", "Lx,Lxm,Zk_rate\na,A股,0.8\nb,B股,0,7\n", "第3行", "有4个值"},
        {"reference/lx.csv", "Lx,Lxm,Zk_rate\na,A股,0.8\nb,B股,abc\n", "第3行", "lx.DB.Zk_rate"},
        {"reference/lx.csv", "Lx,Lxm,Zk_rate\na,A股,0.8\nb,很长的类型名称,1\n", "第3行", "lx.DB.Lxm的值太长"},
        {"reference/qs.csv", "Qsdm,Qs,Phone\ngtja,国泰,1\n", "第1行", "没有字段\"Phone\""},
        {"demo/addr.csv", "PYCODE,NAME,PER\nzs,张三,0\n\nls,李四,\"0,1\"\n", "第4行", "addr.dbf.PER"},
        {"demo/sph.csv", "Dj_date,Code\n2025-07-10,600036\n2025-02-30,600036\n", "第3行", "sph.db.Dj_date"},
        {"demo/lx.csv", "Lx\na\n", "", "不属于帐户目录"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(": ") + c.text);
        BadData bad(c.file, c.text);
        TempDir target;
        write_text(target.path() / "keep.txt", "mine");
        const fs::path fresh = target.path() / "new" / "inst";
        // Each case installs into an existing folder holding keep.txt and into a fresh nested
        // path. Both must fail with the same DataFileError.
        for (const fs::path& dir : {target.path(), fresh}) {
            try {
                create_installation(dir, true, bad.data);
                ADD_FAILURE() << "bad data accepted";
            } catch (const DataFileError& e) {
                std::string what = e.what();
                // The message holds the bad file's full path followed at once by the line text, or
                // by nothing when the error is about the whole file.
                EXPECT_NE(what.find((bad.data / c.file).string() + c.line), std::string::npos) << what;
                EXPECT_NE(what.find(c.says), std::string::npos) << what;
            }
        }
        // Both failed runs leave nothing behind, not even the "new" directory of the fresh path.
        EXPECT_EQ(tree(target.path()), std::set<std::string>{"keep.txt"});  // only what was there before
    }
}

}  // namespace
}  // namespace durafin::tables
