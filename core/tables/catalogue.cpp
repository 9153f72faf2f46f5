/*
 * Builds the program's table catalogue once, on first use, and answers lookups of tables, fields
 * and orders by name, ignoring ASCII case. build() declares each table with its file, directory
 * alias, fields, named orders and hidden-row condition, using small shorthand constructors for
 * fields and orders. catalogue() holds the result in a function-local static, so references and
 * pointers handed out stay valid for the rest of the program. Every ORDER BY is derived from an
 * order's keys through key_order and sql_name, so identifiers like "Order" and "Group" are always
 * quoted.
 */
#include "core/tables/catalogue.h"

#include <stdexcept>

#include "core/common/text.h"

namespace durafin::tables {

namespace {

// Field shorthands: text carries only its width, flt and single only a default, and the others
// width 0 and default 0; single alone sets the flag for fields written from 32-bit working values.
FieldDef text(const char* name, int width) { return {name, FieldType::Text, width, 0}; }
FieldDef flt(const char* name, double def = 0) { return {name, FieldType::Float, 0, def}; }
FieldDef single(const char* name, double def = 0) { return {name, FieldType::Float, 0, def, true}; }
FieldDef date(const char* name) { return {name, FieldType::Date, 0, 0}; }
FieldDef small(const char* name) { return {name, FieldType::SmallInt, 0, 0}; }
FieldDef integer(const char* name) { return {name, FieldType::Integer, 0, 0}; }
FieldDef boolean(const char* name) { return {name, FieldType::Boolean, 0, 0}; }

// A condition in SQLite evaluates to 0 or 1, and ascending order puts 0 first, so prefixing `last`
// sends its rows to the end; e.g. the No_PC order gets ("QSDM" IN ('zzc', 'zzz')), "QSDM", "ZJZH",
// "WTH", "CODE", "DATE1", rowid, while by("CODE", {"CODE"}) gets just "CODE", rowid.
OrderDef by(const char* name, std::vector<std::string> keys, std::string where = "", std::string last = "") {
    OrderDef o{name, std::move(where), "", std::move(keys), std::move(last)};
    o.order_by = (o.last.empty() ? "" : "(" + o.last + "), ") + o.key_order();
    return o;
}

// Closed positions carry "P" + "yyyymmddhh", which sorts from "P" up to (not including) "PA".
const char* kClosed = "\"WTH\" >= 'P' AND \"WTH\" < 'PA'";

// The installation tables are pushed before the account ones, which catalogue()'s "curr tables
// first" relies on; each table's name is already its lower-case base name, which find_table_def
// compares against.
std::vector<TableDef> build() {
    std::vector<TableDef> t;
    // Installation directory
    t.push_back({"z",
                 "z.db",
                 Alias::Curr,
                 // User_password keeps a salted hash of the password, never the password.
                 {text("User_name", 8), text("User_password", 128), text("Subdir", 8), boolean("Now")},
                 {by("primary", {"User_name", "User_password"})},
                 ""});
    // The last member hides the rows of types zzc and zzz from every read through
    // Database::membership and count.
    t.push_back({"lx",
                 "lx.DB",
                 Alias::Curr,
                 {flt("Zk_rate"), flt("Sxf_rate"), flt("Yhs_rate"), flt("Bzj_rate"), boolean("Oversell"),
                  text("Lxm", 8), text("Lx", 3)},
                 {by("primary", {"Bzj_rate", "Lx"})},
                 "\"Lx\" <> 'zzc' AND \"Lx\" <> 'zzz'"});
    // With no orders, TableDef::order falls back to the natural rowid order for this table.
    t.push_back({"qs", "qs.db", Alias::Curr, {text("Qsdm", 4), text("Qs", 6)}, {}, ""});
    // The file name has capitals, but base_name turns "code_N_P.DBF" into code_n_p, so lookups by
    // either form find this table.
    t.push_back({"code_n_p",
                 "code_N_P.DBF",
                 Alias::Curr,
                 {text("CODE", 6), text("NAME", 8), flt("PRICE2")},
                 {by("CODE", {"CODE"})},
                 ""});
    t.push_back({"code_to_lx",
                 "code_to_lx.DBF",
                 Alias::Curr,
                 {text("Code1", 6), text("Code2", 6), text("Lx", 3), text("Lxm", 6), small("Order")},
                 {by("ORDER", {"Order"})},
                 ""});
    t.push_back({"allstocks",
                 "allstocks.DBF",
                 Alias::Curr,
                 {text("CODE", 6), text("NAME", 10), flt("PRICE")},
                 {by("CODE", {"CODE"})},
                 ""});
    t.push_back({"hq_path",
                 "hq_path.DBF",
                 Alias::Curr,
                 {text("HQCODE", 8),      text("HQNAME", 10),   text("SHSUBPATH", 20), text("SZSUBPATH", 20),
                  text("NOTE", 25),       boolean("NOW"),       text("SZHEAD", 3),     text("SHHEAD", 3),
                  text("TAIL", 3),        flt("LENGTH"),        text("TYPE", 1),       text("SZSUBTAB", 25),
                  small("SZC1"),          small("SZCLEN"),      small("SZN1"),         small("SZNLEN"),
                  small("SZLEN"),         text("SHSUBTAB", 25), small("SHC1"),         small("SHCLEN"),
                  small("SHN1"),          small("SHNLEN"),      small("SHLEN"),        text("SZCODEFILE", 15),
                  text("SHCODEFILE", 15), text("PATH", 60)},
                 {},
                 ""});
    t.push_back({"wt_path",
                 "wt_path.DB",
                 Alias::Curr,
                 {text("Path", 255), text("Name", 64), text("Wtrj", 10), boolean("Now")},
                 {},
                 ""});
    t.push_back({"parameter", "parameter.DBF", Alias::Curr, {text("NAME", 8), text("PARA", 30)}, {}, ""});
    t.push_back(
        {"tzlx",
         "TZLX.db",
         Alias::Curr,
         {text("Xabc", 2), text("Note", 16), boolean("C5"), flt("E9"),     flt("E10"),    boolean("C2"), flt("E3"),
          flt("E4"),       boolean("C3"),    flt("E5"),     flt("E6"),     boolean("C4"), flt("E7"),     flt("E8"),
          boolean("C8"),   boolean("C1"),    flt("E1"),     flt("E2"),     boolean("C9"), flt("E12"),    boolean("C6"),
          flt("E11"),      flt("E13"),       boolean("C7"), boolean("Now")},
         {},
         ""});
    // Account data directory
    t.push_back({"tr2",
                 "tr2.dbf",
                 Alias::Wsp,
                 {text("WTH", 11),   text("QSDM", 4),      text("QS", 6),    text("GDDM", 10), text("ZJZH", 8),
                  text("CODE", 6),   text("NAME", 8),      flt("AMT"),       single("PRICE1"), date("DATE1"),
                  single("PRICE2"),  date("DATE2"),        single("COST1"),  flt("COST2"),     flt("INCOME"),
                  flt("INC"),        flt("PER"),           text("NOTE", 10), single("SXF"),    single("YHS"),
                  text("CJ_DH", 11), single("ZK_RATE", 1), text("LXM", 6),   small("BS"),      single("BIRATE", 1),
                  text("LX", 3)},
                 {// Open rows; the two total rows after every real broker.
                  by("No_PC", {"QSDM", "ZJZH", "WTH", "CODE", "DATE1"}, std::string("NOT (") + kClosed + ")",
                     "\"QSDM\" IN ('zzc', 'zzz')"),
                  {"For_PC", kClosed, "\"WTH\", \"CJ_DH\", rowid", {"WTH", "CJ_DH"}}},
                 ""});
    // The main window's lists by code: the detail list finds a code's rows, the master list
    // groups the rows by code and name without sorting them. A settlement finds the lots a
    // sale closes and the rows its number settled before by the other two, so that settling
    // an order does not walk every row of its broker. Those two lead with fields no listing
    // or statistic selects or groups by, so that no listing changes its plan (or the order in
    // which it adds its sums).
    t.back().query_indexes = {{"CODE", "NAME"}, {"GDDM", "CODE", "BS", "WTH", "QSDM"}, {"CJ_DH", "QSDM", "DATE1"}};
    // From here on, query_indexes set through t.back() must come right after their own table's
    // push_back, before the next table is pushed.
    t.push_back({"fund2",
                 "Fund2.DB",
                 Alias::Wsp,
                 {date("DT"),       text("ZJZH", 8), text("PYCODE", 9), text("NAME", 6), flt("INPUT"),
                  text("XABC", 2),  flt("UNIT"),     flt("INC"),        flt("PRICE"),    flt("FUND"),
                  flt("PER"),       flt("L_PRICE"),  flt("DMONEY"),     flt("SZ"),       flt("SHZ"),
                  text("NOTE", 20), text("B1", 1),   integer("CZXH"),   integer("Num"),  text("QSDM", 4)},
                 {by("primary", {"DT", "PYCODE", "Num", "CZXH", "XABC", "B1"})},
                 ""});
    // An investor's rows, for the statement, the management window's detail and the cash window.
    t.back().query_indexes = {{"PYCODE"}};
    t.push_back(
        {"tich",
         "tich.DB",
         Alias::Wsp,
         {date("DT"), text("PYCODE", 6), text("XABC", 2), text("NAME", 6), flt("INPUT"), flt("UNIT"), flt("PRICE"),
          flt("L_PRICE"), flt("FUND"), flt("PER"), flt("DMONEY"), flt("Tich"), flt("Bxfund"), flt("Czxh")},
         {},
         ""});
    // Two orders, so the default is by PYCODE, the first one, and pcpy must be asked for by name.
    t.push_back({"addr",
                 "addr.dbf",
                 Alias::Wsp,
                 {text("PYCODE", 6), text("NAME", 8), text("YJZ", 6), flt("PER"), text("TEL", 18), text("TEL2", 18),
                  text("PC", 6), text("ADDR", 36)},
                 {by("PYCODE", {"PYCODE"}), by("pcpy", {"PC", "PYCODE"})},
                 ""});
    t.push_back({"bi", "bi.db", Alias::Wsp, {text("Code", 4), text("Name", 6), flt("Rate"), boolean("Now")}, {}, ""});
    t.push_back({"zh_bi", "zh_bi.db", Alias::Wsp, {text("Qsdm", 4), text("Zjzh", 8), text("Bicode", 4)}, {}, ""});
    t.push_back({"sph",
                 "sph.db",
                 Alias::Wsp,
                 {date("Dj_date"), text("Code", 6), text("Name", 9), text("Sph", 1), flt("Num"), flt("Price"),
                  flt("Tax"), text("Amt1", 10), text("Amt2", 9), text("Amt12", 10)},
                 {by("primary", {"Dj_date", "Code"})},
                 ""});
    t.push_back(
        {"groups", "groups.db", Alias::Wsp, {small("Group"), text("Code", 6), text("Name", 8), text("Lx", 3)}, {}, ""});
    t.push_back({"devision",
                 "devision.DB",
                 Alias::Wsp,
                 {text("Lx", 3), text("Lxm", 8), text("Code", 6), text("Name", 8), small("Group")},
                 {},
                 ""});
    return t;
}

// Lower-cases and strips one .dbf or .db ending, only when something is left before it: "Fund2.DB"
// gives fund2, ".db" alone stays as it is.
std::string base_name(std::string_view name) {
    std::string lower = to_lower_ascii(name);
    for (const char* ext : {".dbf", ".db"}) {
        std::string e = ext;
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
            return lower.substr(0, lower.size() - e.size());
    }
    return lower;
}

}  // namespace

// Linear and case-insensitive, returning the first match, so a field's position here is the
// position of its column in column_list and in every bound statement.
int TableDef::field_index(std::string_view f) const {
    std::string wanted = to_lower_ascii(f);
    for (size_t i = 0; i < fields.size(); ++i)
        if (to_lower_ascii(fields[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

// The message names the documented file and the field as asked for.
const FieldDef& TableDef::field(std::string_view f) const {
    int i = field_index(f);
    if (i < 0) throw std::invalid_argument("表" + file + "没有字段" + std::string(f));
    return fields[static_cast<size_t>(i)];
}

// The natural order is built in, with no keys and order_by "rowid"; an empty name gives the first
// declared order, or natural when there are none, and "natural" in any case always gives the
// built-in one.
const OrderDef& TableDef::order(std::string_view order_name) const {
    static const OrderDef natural{kNaturalOrder, "", "rowid", {}};
    if (order_name.empty()) return orders.empty() ? natural : orders.front();
    std::string wanted = to_lower_ascii(order_name);
    if (wanted == kNaturalOrder) return natural;
    for (const auto& o : orders)
        if (to_lower_ascii(o.name) == wanted) return o;
    throw std::invalid_argument("表" + file + "没有索引" + std::string(order_name));
}

// Ends with rowid so that rows with equal keys keep a fixed order, by insertion; {"Order"} gives
// "Order", rowid with its quotes.
std::string OrderDef::key_order() const {
    std::string s;
    for (const auto& k : keys) s += sql_name(k) + ", ";
    return s + "rowid";
}

// Quoted names in field order, separated by ", ", matching the positions Database binds and reads
// by.
std::string TableDef::column_list() const {
    std::string s;
    for (const auto& f : fields) {
        if (!s.empty()) s += ", ";
        s += sql_name(f.name);
    }
    return s;
}

// Initialised once, under the language's guarantee for function-local statics; the vector is never
// changed afterwards.
const std::vector<TableDef>& catalogue() {
    static const std::vector<TableDef> tables = build();
    return tables;
}

// Trims, then strips the extension and lower-cases, so "tr2", " TR2.DBf " and "tr2.dbf" all find
// tr2; nullptr when no table matches.
const TableDef* find_table_def(std::string_view name) {
    std::string wanted = base_name(trim(name));
    for (const auto& t : catalogue())
        if (t.name == wanted) return &t;
    return nullptr;
}

// The thrown message keeps the name exactly as it was passed.
const TableDef& table_def(std::string_view name) {
    if (const TableDef* t = find_table_def(name)) return *t;
    throw std::invalid_argument("没有这个表: " + std::string(name));
}

// An embedded double quote is doubled, as SQL requires: a"b becomes "a""b".
std::string sql_name(std::string_view identifier) {
    std::string s = "\"";
    for (char c : identifier) {
        if (c == '"') s += '"';
        s += c;
    }
    return s + "\"";
}

}  // namespace durafin::tables
