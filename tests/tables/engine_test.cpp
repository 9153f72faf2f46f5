// The table engine: widths and types of stored values, cursors, filters and commands.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "core/common/prompter.h"
#include "core/common/text.h"
#include "core/tables/bulk_rows.h"
#include "core/tables/filter.h"
#include "core/tables/local_sql.h"
#include "core/tables/table.h"
#include "support/book.h"

namespace durafin::tables {
namespace {

// The name is trimmed of its spaces, then cut to whole GBK characters: the six ideographs take 12
// bytes, and the first four fill the 8-byte field exactly.
TEST(Engine, TextIsTrimmedAndCutToTheFieldWidthInGbkBytes) {
    test::Book b;
    Tr2Row r;
    r.name = "  中国石油化工 ";  // 12 GBK bytes into a field of 8
    r.code = "6000001";
    r.wth = "11010509071234";
    save_row(*b.db, r);
    // The table holds only the row just saved, so the first row in natural order is that row as
    // stored.
    Tr2Row back = load_rows<Tr2Row>(*b.db, kNaturalOrder).at(0);
    EXPECT_EQ(back.name, "中国石油");
    // The seven-character code comes back with six characters and the fourteen-character wth with
    // eleven, so the same cut applies to ASCII fields of other widths.
    EXPECT_EQ(back.code, "600000");
    EXPECT_EQ(back.wth, "11010509071");
    Record odd(table_def("tr2"));
    odd.set_text("NAME", "ab中国石油");  // 10 bytes: the cut must not split 油
    // "ab" takes 2 bytes and 中国石 takes 6, which fills 8 bytes exactly, so all of 油 is dropped
    // rather than one of its bytes.
    EXPECT_EQ(odd.text("NAME"), "ab中国石");
}

TEST(Engine, TypedValuesAreCheckedWithTheFieldsName) {
    Record r(table_def("tr2"));
    // Spaces around a number are trimmed before it is parsed, so " 1500.5 " reads back as 1500.5.
    r.set_text("AMT", " 1500.5 ");
    r.set_text("DATE1", "2011-01-05");
    r.set_text("BS", "-1");
    EXPECT_DOUBLE_EQ(r.number("AMT"), 1500.5);
    EXPECT_EQ(r.date("DATE1"), Date(2011, 1, 5));
    EXPECT_EQ(r.integer("BS"), -1);
    EXPECT_DOUBLE_EQ(r.number("ZK_RATE"), 1);  // unset discount ratio is 1
    struct Bad {
        const char* field;
        const char* value;
        const char* named;
    } bad[] = {{"AMT", "12a", "tr2.dbf.AMT"},
               {"DATE1", "2011-13-01", "tr2.dbf.DATE1"},
               {"BS", "40000", "tr2.dbf.BS"},
               {"BS", "1.5", "tr2.dbf.BS"},
               {"NOPE", "1", "NOPE"}};
    // Each bad value must throw FieldValueError, and its message must contain the field's stored
    // name qualified by the table file, as in "tr2.dbf.BS". A field the table lacks is named only
    // by the text it was given.
    for (const auto& c : bad) {
        try {
            r.set_text(c.field, c.value);
            // This is reached only when set_text returned without throwing, and it fails the case
            // without ending the loop.
            ADD_FAILURE() << c.field << "=" << c.value << " accepted";
        } catch (const FieldValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

// Text of ASCII and the ideographs U+4E00-U+9FA5 is stored without a converter, on the
// ground that GBK holds every one of those ideographs.
TEST(Engine, GbkHoldsEveryIdeographStoredWithoutAConverter) {
    // The loop walks every code point of the range, so a single ideograph missing from the
    // converter fails the test with its hex code.
    for (char32_t c = 0x4E00; c <= 0x9FA5; ++c) {
        // This builds the three-byte UTF-8 form by hand: the lead byte is 0xE0 with the top four
        // bits, and each of the two continuation bytes is 0x80 with six bits. For U+4E2D, c>>12 is
        // 4 giving 0xE4, (c>>6)&0x3F is 0x38 giving 0xB8, and c&0x3F is 0x2D giving 0xAD.
        const std::string utf8{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        // Each ideograph must become exactly one two-byte GBK character. ASSERT stops at the first
        // failure instead of reporting thousands.
        ASSERT_EQ(utf8_to_gbk(utf8, false).size(), 2u) << "U+" << std::hex << static_cast<unsigned>(c);
    }
    Record r(table_def("tr2"));
    r.set_text("NAME", "浦发银行");
    EXPECT_EQ(r.text("NAME"), "浦发银行");
    EXPECT_THROW(r.set_text("NAME", "\xE4\xB8"), FieldValueError);          // a cut-off sequence
    EXPECT_THROW(r.set_text("NAME", "\xF0\xA0\x80\x80"), FieldValueError);  // U+20000, which GBK lacks
    r.set_text("DATE1", "2011-01-05");
    EXPECT_EQ(r.text("DATE1"), "2011-01-05");
    EXPECT_THROW(r.set_text("DATE1", "2011-02-30"), FieldValueError);
}

// A rewrite by row id that keeps the indexed fields writes the values; one that changes
// them is written whole and moves the row to its place in the orders.
TEST(Engine, RowsRewrittenByIdKeepOrMoveTheirKeys) {
    test::Book b;
    b.add("", "01", "1001", "600000", 100);
    b.add("", "01", "1001", "600036", 300);
    b.db->command([&] {
        // load_rows returns a vector, so the loop walks a copy taken before any save, and a row
        // that moves between orders is not visited twice.
        for (Tr2Row& r : load_rows<Tr2Row>(*b.db, "No_PC")) {
            r.cost2 = r.amt * 2;
            // Setting wth and cj_dh changes fields that the orders are built on, so this row must
            // be written whole and moved. The other row only changes cost2 and is written in
            // place.
            if (r.code == "600000") r.wth = "P2011010500", r.cj_dh = "7";
            save_row(*b.db, r);
        }
    });
    // Once the 600000 row is given a wth it leaves the No_PC order, and only the untouched row
    // stays in it, with cost2 = 300 × 2.
    const std::vector<Tr2Row> open = load_rows<Tr2Row>(*b.db, "No_PC");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].code, "600036");
    EXPECT_EQ(open[0].cost2, 600);
    // The moved row is found through For_PC with a bound parameter on CJ_DH. Its cost2 of 100 × 2
    // = 200 was written in the same save as the key change.
    const std::vector<Tr2Row> closed = load_rows<Tr2Row>(*b.db, "For_PC", {"\"CJ_DH\" = ?", {std::string("7")}});
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].code, "600000");
    EXPECT_EQ(closed[0].cost2, 200);
    // The natural order still holds exactly one 600000 row, so the rewrite moved the row and did
    // not copy it.
    EXPECT_EQ(load_rows<Tr2Row>(*b.db, kNaturalOrder, {"\"CODE\" = ?", {std::string("600000")}}).size(), 1u);
}

// The recalculation's bulk read and write: rows come in row-id order, a row's error ends the
// walk, and a write changes only the given fields of the listed rows.
TEST(Engine, BulkValueReadsAndWritesKeepToTheirRowsAndFields) {
    test::Book b;
    const Tr2Row first = b.add("", "01", "1001", "600000", 100);
    b.add("", "01", "1001", "600036", 300);
    const Tr2Row last = b.add("P2011010500", "01", "1001", "600519", 500);
    std::vector<std::string> codes;
    // The condition "1" is true for every row, so each_brief visits all three rows in row-id
    // order, which here is the order they were added.
    each_brief(*b.db, "1", [&](const Tr2Brief& r) { codes.emplace_back(r.code); });
    EXPECT_EQ(codes, (std::vector<std::string>{"600000", "600036", "600519"}));
    codes.clear();
    // The callback throws on the first row it is given. The exception passes out of each_brief,
    // and codes shows that no later row was visited.
    EXPECT_THROW(each_brief(*b.db, "1",
                            [&](const Tr2Brief& r) {
                                codes.emplace_back(r.code);
                                throw std::runtime_error("stop");
                            }),
                 std::runtime_error);
    EXPECT_EQ(codes.size(), 1u);

    // Reads back the Tr2Values of a single row by selecting on its rowid. If no row matches, the
    // result is a default-constructed value.
    auto stored = [&](const Tr2Row& r) {
        Tr2Values v;
        each_brief(*b.db, "rowid = " + std::to_string(r.row_id), [&](const Tr2Brief& x) { v = x.values; });
        return v;
    };
    Tr2Values a = stored(first), c = stored(last);
    // ValueFields is a bit mask. The test names bit 0 PRICE1, bit 2 COST1, and bits 3 and 6 COST2
    // and PER.
    const ValueFields price1 = 1u << 0, cost1 = 1u << 2, cost2_and_per = (1u << 3) | (1u << 6);
    a.cost2 = 250, a.per = 12.5, a.price1 = 99;
    a.cost1 = -0.0;  // the same number as the stored 0, not the same bits
    c.cost2 = 40, c.per = 7.25;
    // COST1 is reported even though -0.0 == 0.0 as numbers, so differing_fields compares values by
    // their bits. The change to PRICE1 and the COST2/PER pair are reported as well.
    EXPECT_EQ(differing_fields(a, stored(first)), price1 | cost1 | cost2_and_per);
    EXPECT_EQ(differing_fields(c, stored(last)), cost2_and_per);
    // A value compared with itself gives an empty mask.
    EXPECT_EQ(differing_fields(c, c), 0);
    const Tr2Row middle_before = load_rows<Tr2Row>(*b.db, kNaturalOrder).at(1);
    // Only the COST2 and PER bits are passed, so the PRICE1 and COST1 changes made to a are not
    // written.
    b.db->command([&] { write_values(*b.db, {&a, &c}, cost2_and_per); });  // PRICE1 left out
    const std::vector<Tr2Row> rows = load_rows<Tr2Row>(*b.db, kNaturalOrder);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cost2, 250);
    EXPECT_EQ(rows[0].per, 12.5);
    EXPECT_EQ(rows[0].price1, first.price1);
    // The middle row is not in the list, so it must compare equal to the copy read before the
    // write.
    EXPECT_TRUE(rows[1] == middle_before);
    EXPECT_EQ(rows[2].cost2, 40);
    EXPECT_EQ(rows[2].per, 7.25);
    // With the later row listed first, and no command around the call, write_values throws
    // std::invalid_argument.
    EXPECT_THROW(write_values(*b.db, {&c, &a}, cost2_and_per), std::invalid_argument);
}

TEST(Engine, ACommandThatThrowsLeavesTheTablesAsBefore) {
    test::Book b;
    b.add("", "01", "1001", "600000", 500);
    b.add("", "01", "1001", "xj", 1000);
    // A text dump of tr2 taken before the command is the baseline that the rolled-back state must
    // match byte for byte.
    const std::string before = test::dump_tr2(*b.db);
    // The command updates one row, deletes another and adds a third before it throws, so all three
    // kinds of change must be undone.
    EXPECT_THROW(b.db->command([&] {
        auto rows = load_rows<Tr2Row>(*b.db);
        rows[0].amt = 1;
        save_row(*b.db, rows[0]);
        delete_row(*b.db, rows[1]);
        b.add("", "02", "2001", "000001", 7);
        throw std::runtime_error("disk full");
    }),
                 std::runtime_error);
    EXPECT_EQ(test::dump_tr2(*b.db), before);
}

TEST(Engine, ADocumentedStopKeepsWhatWasSaved) {
    test::Book b;
    ScriptedPrompter p;
    // The scripted prompter must be shown this exact message. stop_with reports through it and
    // then throws Stopped.
    p.expect_message("类型码为空");
    EXPECT_THROW(b.db->command([&] {
        b.add("", "01", "1001", "600000", 500);
        b.db->command([&] { stop_with(p, "类型码为空"); });  // a nested command joins the outer one
    }),
                 Stopped);
    EXPECT_EQ(b.db->count(table_def("tr2")), 1);
}

TEST(Engine, CursorNavigatesFindsLocatesAndWritesAtOnce) {
    test::Book b;
    b.add("", "02", "2001", "600000", 100);
    b.add("", "01", "1001", "xj", 50000);
    b.add("", "01", "1001", "600036", 300);
    // The cursor opens on tr2.dbf in No_PC order, and its first row is 600036 of QSDM 01, even
    // though that row was added last.
    Table t(*b.db, "tr2.dbf", "No_PC");
    ASSERT_EQ(t.count(), 3);
    EXPECT_EQ(t.text("CODE"), "600036");
    t.next();
    EXPECT_EQ(t.text("CODE"), "xj");
    t.next();
    t.next();
    // Moving past the last row sets eof, but the cursor keeps the last row, the QSDM 02 one, as
    // its current row. prior then steps back one to xj.
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.text("QSDM"), "02");
    t.prior();
    EXPECT_EQ(t.text("CODE"), "xj");

    // find_key takes one value for each field of the current order's key, and here the third value
    // is an empty string.
    EXPECT_TRUE(t.find_key({"01", "1001", "", "600036"}));
    EXPECT_DOUBLE_EQ(t.number("AMT"), 300);
    std::int64_t here = t.row_id();
    // locate takes a list of field names separated by semicolons, with one value for each name. No
    // row has QSDM 01 with CODE 600000.
    EXPECT_FALSE(t.locate("QSDM;CODE", {"01", "600000"}));
    EXPECT_EQ(t.row_id(), here);  // a failed locate stays put
    // Field names in locate are matched without regard to case, and this moves the cursor to the
    // QSDM 02 row.
    EXPECT_TRUE(t.locate("qsdm;code", {"02", "600000"}));

    t.set("AMT", "150");  // edit, written when the row is left
    t.first();
    EXPECT_DOUBLE_EQ(b.db->read(table_def("tr2"), here + 0)->number("AMT"), 300);
    EXPECT_DOUBLE_EQ(load_rows<Tr2Row>(*b.db, "No_PC").back().amt, 150);

    // append opens an empty buffer. post writes it as a new row and leaves the cursor on that row.
    t.append();
    t.buffer().set_text("QSDM", "01");
    t.buffer().set_text("CODE", "000001");
    t.post();
    EXPECT_EQ(t.text("CODE"), "000001");
    EXPECT_EQ(t.count(), 4);
    t.remove();
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(b.db->count(table_def("tr2")), 3);
    // empty deletes every row of the table.
    t.empty();
    EXPECT_TRUE(t.is_empty());
    EXPECT_EQ(b.db->count(table_def("tr2")), 0);
}

TEST(Engine, FiltersAreBoundAndCaseSensitiveWithWildcards) {
    test::Book b;
    for (const char* code : {"600000", "600036", "000001", "", "60'00"}) b.add("", "01", "1001", code);
    struct Case {
        const char* filter;
        int rows;
    } cases[] = {{"CODE='6*'", 3},
                 {"code='600000'", 1},
                 {"CODE=''", 1},
                 {"CODE<>'6*' and QSDM='01'", 2},
                 {"CODE='60''00'", 1},
                 {"CODE='6?0000'", 0},
                 {"code='*' and wth=''", 5},
                 {"", 5}};
    // The cursor is opened with no order argument.
    Table t(*b.db, "tr2");
    for (const auto& c : cases) {
        // Each filter replaces the one before, so every count is over all five rows. An empty
        // filter lists all of them again.
        t.set_filter(c.filter);
        // How the counts come out: '6*' matches 600000, 600036 and 60'00 because * stands for any
        // run, including an empty one. '6?0000' matches nothing, so ? is taken literally. A
        // doubled quote inside quotes is a single quote.
        EXPECT_EQ(t.count(), c.rows) << c.filter;
    }
    // These are refused: an unclosed quote, the > operator, a field the table lacks, and or. Each
    // throws std::invalid_argument.
    for (const char* bad : {"CODE='6", "CODE>'6'", "NOPE='1'", "CODE='1' or QSDM='2'"})
        EXPECT_THROW(t.set_filter(bad), std::invalid_argument) << bad;
}

TEST(Engine, ReferenceTablesKeepTheirOrdersAndHiddenRows) {
    test::Book b;
    Table lx(*b.db, "lx.DB");
    for (auto [type, margin] : {std::pair{"zzc", 0.0}, {"a", 1.0}, {"f", 0.1}, {"zzz", 0.0}, {"b", 1.0}}) {
        lx.append();
        lx.buffer().set_text("Lx", type);
        lx.buffer().set_number("Bzj_rate", margin);
        lx.post();
    }
    // An empty name selects the table's default order.
    lx.set_order("");
    std::string seen;
    for (lx.first(); !lx.eof(); lx.next()) seen += lx.text("Lx") + ",";
    // Of the five rows appended, zzc and zzz are neither visited nor counted, and the rest come in
    // the order f, a, b.
    EXPECT_EQ(seen, "f,a,b,");
    EXPECT_EQ(lx.count(), 3);
    EXPECT_THROW(lx.set_order("nope"), std::invalid_argument);
}

TEST(Engine, AccountAliasFollowsTheAttachedDirectory) {
    test::Book b;
    b.add("", "01", "1001", "600000");
    // The second argument creates the account's directory, so "other" starts with no tr2 rows. The
    // book's own rows come back when "demo" is attached.
    b.db->attach_account(b.dir.path() / "other", true);
    EXPECT_EQ(b.db->count(table_def("tr2")), 0);
    b.db->attach_account(b.dir.path() / "demo");
    EXPECT_EQ(b.db->count(table_def("tr2")), 1);
    b.db->detach_account();
    // With no account attached, a table of the account cannot be counted.
    EXPECT_THROW(b.db->count(table_def("tr2")), std::exception);
    // Without the create flag, attaching a directory that does not exist throws DatabaseError.
    EXPECT_THROW(b.db->attach_account(b.dir.path() / "missing"), DatabaseError);
}

}  // namespace
}  // namespace durafin::tables

namespace durafin::tables {
namespace {

TEST(Schema, NewerFilesAreRefusedAndForeignFilesRecognised) {
    test::TempDir dir;
    { auto db = Database::open(dir.path(), true); }
    EXPECT_NO_THROW(Database::open(dir.path()));
    test::TempDir other;
    {
        // This writes a valid SQLite file at the shared file's name whose tables are not the
        // program's own, so open must refuse it.
        SQLite::Database raw((other.path() / kSharedFile).string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("CREATE TABLE t (x)");
    }
    EXPECT_THROW(Database::open(other.path()), DatabaseError);
    EXPECT_THROW(Database::open(other.path() / "missing"), DatabaseError);
}

// A version the program cannot use, in either file, is refused with a message naming that
// file; a file that is not a database at all is named as damaged.
TEST(Schema, BadVersionsAndDamagedFilesNameTheirFile) {
    struct Case {
        bool account;
        const char* sql;  // run on the file; "" overwrites it with text
        const char* message;
    };
    const Case cases[] = {
        {false, "UPDATE schema_version SET version = 99", "数据库文件由更新版本的Durafin建立，请升级程序: "},
        {true, "UPDATE schema_version SET version = 99", "数据库文件由更新版本的Durafin建立，请升级程序: "},
        {false, "UPDATE schema_version SET version = 0", "数据库文件的版本号无效: "},
        {true, "DELETE FROM schema_version", "数据库文件的版本号无效: "},
        {true, "UPDATE schema_version SET version = ''", "数据库文件的版本号无效: "},
        {false, "", "已损坏"},
        {true, "", "已损坏"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        {
            auto db = Database::open(dir.path(), true);
            db->attach_account(dir.path() / "a", true);
        }
        // Each case damages either the account's file or the shared file, and the message must
        // name that file's full path.
        const std::filesystem::path file = c.account ? dir.path() / "a" / kAccountFile : dir.path() / kSharedFile;
        // An empty sql means the file is overwritten with 4096 bytes of 'x', which SQLite does not
        // read as a database.
        if (*c.sql) {
            SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE);
            raw.exec(c.sql);
        } else {
            std::ofstream(file, std::ios::trunc) << std::string(4096, 'x');
        }
        std::string message;
        try {
            auto db = Database::open(dir.path());
            // In the account cases the shared file opens, and the error comes from attaching the
            // damaged account.
            db->attach_account(dir.path() / "a");
        } catch (const DatabaseError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.sql << ": " << message;
        EXPECT_NE(message.find(file.string()), std::string::npos) << c.sql << ": " << message;
        if (c.account) {
            // An error about an account file must not mention the shared file.
            EXPECT_EQ(message.find(kSharedFile), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace durafin::tables

namespace durafin::tables {
namespace {

// The names of the holdings table's indexes, in name order.
std::string holdings_indexes(Database& db) {
    // Reads index names from the wsp schema's catalogue, sorted in a subquery and joined by
    // group_concat with spaces. This gives one string that can be compared with kHoldingsIndexes.
    SQLite::Statement q(db.sql(),
                        "SELECT group_concat(name, ' ') FROM (SELECT name FROM wsp.sqlite_master "
                        "WHERE type = 'index' AND tbl_name = 'tr2' ORDER BY name)");
    q.executeStep();
    return q.getColumn(0).getString();
}

// Every index of the holdings in a file of this version, new or migrated.
const char* const kHoldingsIndexes =
    "tr2_For_PC tr2_No_PC tr2_by_CJ_DH_QSDM_DATE1 tr2_by_CODE_NAME tr2_by_GDDM_CODE_BS_WTH_QSDM";

// A database written by the first version of the schema is brought up to date when opened,
// its rows untouched.
TEST(Schema, FirstVersionFilesAreMigratedWhenOpened) {
    test::TempDir dir;
    // The fixture directory holds first-version files, and it is copied so that the migration
    // never changes the original.
    std::filesystem::copy(std::filesystem::path(DURAFIN_TEST_SOURCE_DIR) / "fixtures" / "schema_v1", dir.path(),
                          std::filesystem::copy_options::recursive);
    auto db = Database::open(dir.path());
    db->attach_account(dir.path() / "user");
    // After open and attach, both the main and the wsp schema record kSchemaVersion.
    for (const char* schema : {"main", "wsp"}) {
        SQLite::Statement v(db->sql(), std::string("SELECT version FROM ") + schema + ".schema_version");
        ASSERT_TRUE(v.executeStep());
        EXPECT_EQ(v.getColumn(0).getInt(), kSchemaVersion) << schema;
    }
    EXPECT_EQ(holdings_indexes(*db), kHoldingsIndexes);
    auto rows = load_rows<Tr2Row>(*db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, "600036");
    EXPECT_EQ(db->count(table_def("z")), 2);
    // A migration does not count as a change in either file.
    EXPECT_EQ(db->change_counts(), (ChangeCounts{0, 0}));  // both files count their changes from 0
}

// A second-version account file trades its index by code for the one by code and name.
TEST(Schema, SecondVersionFilesIndexTheHoldingsByCodeAndName) {
    test::TempDir dir;
    {
        auto db = Database::open(dir.path(), true);
        db->attach_account(dir.path() / "user", true);
        // This turns a current file back into the second-version form: the code-and-name index is
        // replaced by the code-only index and the version is set to 2. Reopening must then rebuild
        // the full index list.
        db->sql().exec("DROP INDEX wsp.tr2_by_CODE_NAME");
        db->sql().exec("CREATE INDEX wsp.tr2_by_CODE ON tr2 (CODE)");
        db->sql().exec("UPDATE wsp.schema_version SET version = 2");
    }
    auto db = Database::open(dir.path());
    db->attach_account(dir.path() / "user");
    EXPECT_EQ(holdings_indexes(*db), kHoldingsIndexes);
}

}  // namespace
}  // namespace durafin::tables

namespace durafin::tables {
namespace {

// A fifth-version account file gains the dividend tables, its open long lots becoming the
// purchases that later sales take their shares from; closed lots, shorts and cash do not.
TEST(Schema, FifthVersionFilesTakeTheirOpenLotsAsPurchases) {
    test::TempDir dir;
    {
        auto db = Database::open(dir.path(), true);
        db->attach_account(dir.path() / "user", true);
        // Dropping the tables that later versions add, and setting both versions to 5, makes the
        // file look like a fifth-version file, so reopening runs the migration from version 5.
        for (const char* sql :
             {"DROP TABLE wsp.dividend_lots", "DROP TABLE wsp.dividend_credits", "DROP TABLE wsp.dividend_tax",
              "DROP TABLE wsp.dividend_tax_matched", "DROP TABLE main.type_options",
              "UPDATE wsp.schema_version SET version = 5", "UPDATE main.schema_version SET version = 5"})
            db->sql().exec(sql);
        struct Lot {
            const char *wth, *code;
            double amt;
            int bs;
        } lots[] = {
            {"", "600036", 1000, 1}, {"P2025010110", "600036", 500, 1}, {"", "IF2506", 2, -1}, {"", "xj", 5000, 1}};
        for (const Lot& l : lots)
            test::add_row(*db, "tr2",
                          {{"WTH", l.wth},
                           {"QSDM", "01"},
                           {"ZJZH", "1001"},
                           {"GDDM", "A1"},
                           {"CODE", l.code},
                           {"AMT", std::to_string(l.amt)},
                           {"BS", std::to_string(l.bs)},
                           {"DATE1", "2025-03-04"}});
    }
    auto db = Database::open(dir.path());
    db->attach_account(dir.path() / "user");
    SQLite::Statement q(db->sql(), "SELECT qsdm, zjzh, gddm, code, day, shares, per_share FROM dividend_lots");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(3).getString(), "600036");
    EXPECT_EQ(q.getColumn(4).getString(), "2025-03-04");
    EXPECT_EQ(q.getColumn(5).getDouble(), 1000);
    // The migrated purchase has per_share 0, and its day is DATE1 of the lot.
    EXPECT_EQ(q.getColumn(6).getDouble(), 0);
    EXPECT_FALSE(q.executeStep());
    SQLite::Statement options(db->sql(), "SELECT count(*) FROM main.type_options");
    ASSERT_TRUE(options.executeStep());
    // The migration creates main.type_options with no rows.
    EXPECT_EQ(options.getColumn(0).getInt(), 0);
}

}  // namespace
}  // namespace durafin::tables
