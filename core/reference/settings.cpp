/*
 * Runs the settings window's maintenance commands over the holdings (tr2) and its reference
 * tables: types, the code/price list, brokers, code ranges and currencies. Append commands add a
 * reference row for each key the holdings use that the table lacks. Regenerate commands delete
 * rows whose key the holdings no longer use, then append. Update commands copy reference values
 * back into holdings rows, writing only rows that changed. Commands that write holdings go through
 * holdings_command, and the *_in_command variants run inside a command their caller has already
 * opened.
 */
#include "core/reference/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/holdings_codes.h"
#include "core/tables/rows.h"

namespace durafin::reference {

namespace {

inline constexpr const char* kDiscountedType = "dss";

// Update commands walk the open rows in No_PC order; append commands walk every row in natural
// order.
std::vector<tables::Tr2Row> open_rows(tables::Database& db) { return tables::load_rows<tables::Tr2Row>(db, "No_PC"); }
std::vector<tables::Tr2Row> every_row(tables::Database& db) {
    return tables::load_rows<tables::Tr2Row>(db, tables::kNaturalOrder);
}

// Writes a holdings row whose fields differ from the row as read; gives 1 when it did.
int store_changed(tables::Database& db, const tables::Tr2Row& row, const tables::Tr2Row& before) {
    // An equal row costs no write and adds nothing to the count that decides whether
    // holdings_written is called.
    if (row == before) return 0;
    db.update_changed(row.to_record(), before.to_record());
    return 1;
}

// The holdings row a stop is about, named after the stop's message.
std::string holdings_row(const tables::Tr2Row& r) {
    // Appends the row id and the trimmed code to a stop message, so the user can find the row.
    return "(持仓文件第" + std::to_string(r.row_id) + "号记录, 代码" + trim(r.code) + ")";
}

// The trimmed values of one field over every row of a table.
std::set<std::string> values_of(tables::Database& db, const char* table, const char* field) {
    std::set<std::string> out;
    for (const tables::Record& r : db.select(tables::table_def(table), tables::kNaturalOrder))
        out.insert(trim(r.text(field)));
    return out;
}

// Unlike the lookups' key, this trims both ends, because padded zh_bi fields are compared with
// holdings fields here.
std::string account_key(const std::string& qsdm, const std::string& zjzh) { return trim(qsdm) + '\n' + trim(zjzh); }

std::set<std::string> holding_accounts(tables::Database& db) {
    std::set<std::string> out;
    for (const tables::Tr2Row& r : every_row(db)) out.insert(account_key(r.qsdm, r.zjzh));
    return out;
}

// Deletes the rows of a table whose key the holdings no longer have; gives how many.
template <class KeyOf, class Keep>
int delete_unused(tables::Database& db, const char* table, const std::set<std::string>& used, KeyOf key_of, Keep keep) {
    int deleted = 0;
    for (const tables::Record& r : db.select(tables::table_def(table), tables::kNaturalOrder)) {
        const std::string key = key_of(r);
        // A row survives when the holdings still use its key or the keep predicate spares it;
        // deleting is safe here because the loop walks a vector already read.
        if (used.count(key) || keep(key)) continue;
        db.remove(r.def(), r.row_id());
        ++deleted;
    }
    return deleted;
}

// The discount rate in percent of a "dss" row still before its date: its NOTE between "0"
// and "50" in text order. A NOTE in that range that is no number stops the command.
std::optional<double> discount_percent(Prompter& prompter, const tables::Tr2Row& r, const Date& today) {
    const std::string note = trim(r.note);
    // The NOTE range is a text comparison: "100" qualifies because "1" < "5", while "7" does not
    // because "7" > "50". DATE2 must also be set, and today must fall before it.
    if (trim(r.lx) != kDiscountedType || !(note > "0" && note < "50") || r.date2.empty() || !(today < r.date2))
        return std::nullopt;
    try {
        return parse_number(note);
    } catch (const std::invalid_argument&) {
        stop_with(prompter, "代码" + r.code + "的注释" + note + "不是折扣率数字，请修改后再更新价格!");
    }
}

// p discounted over the years to DATE2, to three decimals.
double discounted(double p, double percent, const Date& today, const Date& date2) {
    // For example, p = 100 at 5% with 365 days left gives years 1, so 100 / 1.05 = 95.238095…;
    // ×1000 rounds to 95238, which gives 95.238.
    const double years = date2.days_since(today) / 365.0;
    return static_cast<double>(round_half_even(p / std::pow(1 + percent / 100, years) * 1000)) / 1000;
}

// A currency's rate relative to one of rate r. The quotient is kept whole, not cut to a
// few decimals, so that switching to another currency and back gives the rates as they
// were; where it lies within rounding noise of a decimal of at most 10 significant digits
// (7.1 back from 0.140845070422535), it is that decimal.
double relative_rate(double rate, double r) {
    const double v = rate / r;
    // Tries 1 to 10 significant digits and takes the shortest decimal whose value is within 1e-14
    // relative of the quotient. For example, a quotient of 0.30000000000000004 becomes 0.3 at the
    // first digit.
    for (int digits = 1; digits <= 10; ++digits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        const double d = std::strtod(text, nullptr);
        if (std::fabs(d - v) <= 1e-14 * std::fabs(v)) return d;
    }
    // When no decimal of up to 10 digits is close enough, the raw quotient is kept.
    return v;
}

// The first row of a code in a table's CODE order, as a locate on its index finds it.
std::optional<tables::Record> first_of_code(tables::Database& db, const char* table, const std::string& code) {
    // The trimmed code is matched exactly, and CODE order decides which duplicate comes first.
    std::vector<tables::Record> rows = db.select(tables::table_def(table), "CODE", {"\"CODE\" = ?", {trim(code)}});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// The whole part of a code's stock-list price (0 when it is not listed), as the index levels
// take it.
double listed_whole_price(tables::Database& db, const std::string& code) {
    const std::optional<tables::Record> stock = first_of_code(db, "allstocks", code);
    // An unlisted code gives 0, which IndexLevels::write treats as unknown, so the kept level
    // stays.
    return static_cast<double>(trunc_whole(stock ? stock->number("PRICE") : 0.0));
}

}  // namespace

Settings::Settings(tables::Database& db, Prompter& prompter, Clock& clock, StockList& stocks, Lookups& lookups,
                   IndexLevels& levels)
    : db_(db), prompter_(prompter), clock_(clock), stocks_(stocks), lookups_(lookups), levels_(levels) {}

// count is shared with the body by reference, so a Stopped that comes after some writes still
// triggers holdings_written before it is rethrown. Other exceptions pass through without the
// callback.
int Settings::holdings_command(const std::function<void(int&)>& body) {
    int count = 0;
    try {
        db_.command([&] { body(count); });
    } catch (const Stopped&) {
        if (count > 0 && holdings_written) holdings_written();
        throw;
    }
    if (count > 0 && holdings_written) holdings_written();
    return count;
}

// ---- Types ----

int Settings::update_types() {
    return holdings_command([&](int& count) {
        std::unordered_map<std::string, tables::Record> types;
        // The table is keyed by trimmed Lx, and the first row of a repeated code wins.
        for (tables::Record& t : db_.select(tables::table_def("lx"))) types.try_emplace(trim(t.text("Lx")), t);
        const std::vector<tables::Tr2Row> rows = open_rows(db_);
        // The pass ends at the first row whose type the table lacks (the totals come last
        // and have none); a real type missing stops the command before any row is written.
        auto end =
            std::find_if(rows.begin(), rows.end(), [&](const tables::Tr2Row& r) { return !types.count(trim(r.lx)); });
        if (end != rows.end() && trim(end->lx) != tables::kMarketTotalCode)
            stop_with(prompter_, "一个代码" + end->lx + kUnknownType + holdings_row(*end));
        // Every row before `end` has a known type, so types.at below cannot miss.
        for (auto it = rows.begin(); it != end; ++it) {
            tables::Tr2Row r = *it;
            const tables::Record& type = types.at(trim(r.lx));
            r.lxm = type.text("Lxm");
            r.zk_rate = type.number("Zk_rate");
            count += store_changed(db_, r, *it);
        }
    });
}

int Settings::append_types() {
    int added = 0;
    db_.command([&] {
        std::set<std::string> known = values_of(db_, "lx", "Lx");
        for (const tables::Tr2Row& r : every_row(db_)) {
            const std::string lx = trim(r.lx);
            // insert's second flag is false for a type already known, so each new type is added
            // once, from the first holdings row that uses it; a zk_rate of 0 is stored as 1.
            if (lx.empty() || tables::is_total_code(lx) || !known.insert(lx).second) continue;
            tables::Record t(tables::table_def("lx"));
            t.set_text("Lx", lx);
            t.set_text("Lxm", r.lxm);
            t.set_number("Zk_rate", r.zk_rate == 0 ? 1 : r.zk_rate);
            t.set_number("Bzj_rate", 1);
            db_.insert(t);
            ++added;
        }
    });
    return added;
}

// ---- Codes and prices ----

int Settings::append_codes(std::int64_t* first_zero) {
    int added = 0;
    // The body lives in append_codes_in_command so that regenerate_codes and update_holding_prices
    // can reuse it inside their own commands.
    db_.command([&] { added = append_codes_in_command(first_zero); });
    return added;
}

int Settings::append_codes_in_command(std::int64_t* first_zero) {
    int added = 0;
    std::set<std::string> known = values_of(db_, "code_n_p", "CODE");
    for (const tables::Tr2Row& r : every_row(db_)) {
        const std::string code = trim(r.code);
        // Rows whose LX is a total code are skipped. The new entry takes NAME and PRICE2 from the
        // first holdings row of the code.
        if (code.empty() || tables::is_total_code(trim(r.lx)) || !known.insert(code).second) continue;
        tables::Record c(tables::table_def("code_n_p"));
        c.set_text("CODE", code);
        c.set_text("NAME", r.name);
        c.set_number("PRICE2", r.price2);
        db_.insert(c);
        ++added;
    }
    if (first_zero) {
        *first_zero = 0;
        // Reports the row id of the first entry in CODE order whose PRICE2 is 0; it stays 0 when
        // there is none.
        for (const tables::Record& c : db_.select(tables::table_def("code_n_p"), "CODE"))
            if (c.number("PRICE2") == 0) {
                *first_zero = c.row_id();
                break;
            }
    }
    return added;
}

int Settings::regenerate_codes() {
    int count = 0;
    db_.command([&] {
        count = delete_unused(
            db_, "code_n_p", values_of(db_, "tr2", "CODE"),
            [](const tables::Record& r) { return trim(r.text("CODE")); },
            [](const std::string& code) { return code >= "99"; });
        count += append_codes_in_command(nullptr);
    });
    return count;
}

int Settings::update_holding_prices() {
    const int count = holdings_command([&](int& count) {
        const Date today = clock_.today();
        std::vector<tables::Tr2Row> rows = open_rows(db_);
        // A non-total holding without a list entry makes the list grow first and the rows be
        // reread, so newly held codes get an entry carrying their own holdings price.
        const bool missing = std::any_of(rows.begin(), rows.end(), [&](const tables::Tr2Row& r) {
            return !tables::is_total_code(trim(r.code)) && !list_entry(r.code);
        });
        if (missing) {
            append_codes_in_command(nullptr);
            rows = open_rows(db_);
        }
        // All changes are collected before any write, so a discount-rate stop in a later row
        // leaves every row unwritten.
        std::vector<std::pair<tables::Tr2Row, const tables::Tr2Row*>> changes;
        for (const tables::Tr2Row& before : rows) {
            std::optional<tables::Record> listed = list_entry(before.code);
            if (!listed) continue;
            tables::Tr2Row r = before;
            r.name = listed->text("NAME");
            double p = listed->number("PRICE2");
            // A list price of 0 falls back to the stock list. When both are 0, price2 keeps its
            // value, but the name is still copied.
            if (p == 0) p = stocks_.code_to_price(r.code);
            if (p != 0) {
                r.price2 = p;
                // The discount applies only once a price has been found, and it replaces that
                // price.
                if (std::optional<double> percent = discount_percent(prompter_, r, today))
                    r.price2 = discounted(p, *percent, today, r.date2);
            }
            changes.emplace_back(r, &before);
        }
        for (const auto& [r, before] : changes) count += store_changed(db_, r, *before);
        // The index levels are refreshed from the stock list within the same command.
        levels_.write_from_stock_list();
    });
    return count;
}

std::optional<tables::Record> Settings::list_entry(const std::string& code) {
    return first_of_code(db_, "code_n_p", code);
}

// The stock list is read a code at a time, not through its cache: after an exchange import
// it holds every listed security, far more rows than the code/price list asks for.
int Settings::update_list_prices() {
    int count = 0;
    db_.command([&] {
        for (const tables::Record& before :
             db_.select(tables::table_def("code_n_p"), "CODE", {"\"CODE\" <= '999999'", {}})) {
            const std::optional<tables::Record> stock = first_of_code(db_, "allstocks", before.text("CODE"));
            if (!stock) continue;
            tables::Record r = before;
            r.set_text("NAME", stock->text("NAME"));
            // A stock-list price of 0 keeps the old PRICE2; the name is copied either way.
            if (const double price = stock->number("PRICE"); price != 0) r.set_number("PRICE2", price);
            if (same_values(r, before)) continue;
            db_.update_changed(r, before);
            ++count;
        }
        const IndexCodes c = levels_.codes();
        // Levels come from the allstocks rows directly, as whole numbers.
        levels_.write(listed_whole_price(db_, c.first), listed_whole_price(db_, c.second));
    });
    return count;
}

// ---- Brokers ----

int Settings::append_brokers() {
    int added = 0;
    db_.command([&] { added = append_brokers_in_command(); });
    return added;
}

int Settings::append_brokers_in_command() {
    int added = 0;
    std::set<std::string> known = values_of(db_, "qs", "Qsdm");
    for (const tables::Tr2Row& r : every_row(db_)) {
        const std::string qsdm = trim(r.qsdm);
        // Each new broker takes its name from the first holdings row that uses its code.
        if (qsdm.empty() || !known.insert(qsdm).second) continue;
        tables::Record b(tables::table_def("qs"));
        b.set_text("Qsdm", qsdm);
        b.set_text("Qs", r.qs);
        db_.insert(b);
        ++added;
    }
    return added;
}

int Settings::update_broker_names() {
    return holdings_command([&](int& count) {
        std::unordered_map<std::string, std::string> names;
        for (const tables::Record& b : db_.select(tables::table_def("qs"), tables::kNaturalOrder))
            names.try_emplace(trim(b.text("Qsdm")), b.text("Qs"));
        // The total rows carry the recalculation's captions, not a broker's name. A broker
        // missing from the table stops the command before any row is written.
        std::vector<tables::Tr2Row> rows = open_rows(db_);
        // Total rows are dropped first, so their captions are neither checked nor overwritten.
        std::erase_if(rows, [](const tables::Tr2Row& r) { return tables::is_total_code(trim(r.qsdm)); });
        for (const tables::Tr2Row& r : rows)
            if (!names.count(trim(r.qsdm))) stop_with(prompter_, kUnknownBroker + holdings_row(r));
        for (const tables::Tr2Row& before : rows) {
            tables::Tr2Row r = before;
            r.qs = names.at(trim(before.qsdm));
            count += store_changed(db_, r, before);
        }
    });
}

int Settings::regenerate_brokers() {
    int count = 0;
    db_.command([&] {
        count = delete_unused(
            db_, "qs", values_of(db_, "tr2", "QSDM"), [](const tables::Record& r) { return trim(r.text("Qsdm")); },
            [](const std::string&) { return false; });
        count += append_brokers_in_command();
    });
    return count;
}

// ---- Code ranges ----

int Settings::append_range_types() {
    int added = 0;
    db_.command([&] {
        std::set<std::string> known = values_of(db_, "code_to_lx", "Lx");
        for (const tables::Tr2Row& r : every_row(db_)) {
            const std::string lx = trim(r.lx);
            // Unlike append_types, total codes are not skipped here. A new range row gets only Lx
            // and Lxm, and its code bounds stay empty.
            if (lx.empty() || !known.insert(lx).second) continue;
            tables::Record range(tables::table_def("code_to_lx"));
            range.set_text("Lx", lx);
            range.set_text("Lxm", r.lxm);
            db_.insert(range);
            ++added;
        }
    });
    if (added > 0) prompter_.inform(kRangeTypesAdded);
    return added;
}

int Settings::update_holding_types() {
    return holdings_command([&](int& count) {
        const std::vector<tables::Record> ranges = db_.select(tables::table_def("code_to_lx"), "ORDER");
        for (const tables::Tr2Row& before : open_rows(db_)) {
            const std::string code = trim(before.code);
            for (const tables::Record& range : ranges) {
                const std::string code1 = trim(range.text("Code1")), code2 = trim(range.text("Code2"));
                // A range with bounds of unequal length asks the user, once for each holding row
                // that reaches it. Declining throws Stopped; accepting goes on and still tests
                // that range.
                if (code1.size() != code2.size() && !prompter_.ask(kRangeLengths)) throw Stopped(kRangeLengths);
                // Uses the same rule as Lookups::code_to_lx: the length must match, then the code
                // must lie between the bounds in text order. break makes the first range in ORDER
                // the only one that applies.
                if (code1.size() != code.size() || code1 > code || code2 < code) continue;
                tables::Tr2Row r = before;
                r.lx = range.text("Lx");
                r.lxm = range.text("Lxm");
                count += store_changed(db_, r, before);
                break;
            }
        }
    });
}

// ---- Currencies ----

std::int64_t Settings::currency_row(const std::string& code) {
    // Matches the trimmed code without regard to case; gives 0 when no row matches.
    const std::string wanted = to_lower_ascii(trim(code));
    for (const tables::Record& c : db_.select(tables::table_def("bi"), tables::kNaturalOrder))
        if (to_lower_ascii(trim(c.text("Code"))) == wanted) return c.row_id();
    return 0;
}

bool Settings::make_settlement_currency(std::int64_t bi_row) {
    auto chosen_rate = [&] {
        std::optional<tables::Record> chosen = db_.read(tables::table_def("bi"), bi_row);
        if (!chosen) throw std::invalid_argument("货币表没有第" + std::to_string(bi_row) + "行");
        // Every other rate is divided by this one, so a rate of 0 stops the command.
        if (chosen->number("Rate") == 0) stop_with(prompter_, kZeroRateCurrency);
        return *chosen;
    };
    const tables::Record asked = chosen_rate();
    // Declining returns false with nothing written.
    if (!prompter_.ask_default_no(settlement_question(trim(asked.text("Code")), trim(asked.text("Name")))))
        return false;
    holdings_command([&](int& count) {
        const double r = chosen_rate().number("Rate");  // as it stands once the command holds the book
        // Every new rate first, so that a ratio no field holds writes nothing.
        std::vector<std::pair<tables::Record, tables::Record>> changes;
        for (const tables::Record& before : db_.select(tables::table_def("bi"), tables::kNaturalOrder)) {
            // The chosen row becomes exactly 1, and every other row is divided by the chosen rate.
            // For example, a row at 14.2 with a chosen rate of 7.1 becomes 2.
            const double rate = before.row_id() == bi_row ? 1.0 : relative_rate(before.number("Rate"), r);
            // The negated test also catches NaN and infinity. A rate too large for a 32-bit field
            // throws before any update, because the writes come only after this loop.
            if (!(std::fabs(rate) <= std::numeric_limits<float>::max())) throw NumberOutOfRange(rate);
            tables::Record c = before;
            c.set_boolean("Now", before.row_id() == bi_row);
            c.set_number("Rate", rate);
            changes.emplace_back(std::move(c), before);
        }
        for (const auto& [c, before] : changes)
            if (!same_values(c, before)) db_.update_changed(c, before);
        // The holdings rows' currency rates are recalculated in the same command, and count
        // reports how many holdings rows changed.
        count = currency_rates_in_command();
    });
    return true;
}

int Settings::append_accounts() {
    int added = 0;
    db_.command([&] { added = append_accounts_in_command(); });
    // Checked after the command, so rows just added, which carry no Bicode, also trigger the
    // reminder.
    if (db_.count(tables::table_def("zh_bi"), {"TRIM(\"Bicode\") = ''", {}}) > 0) prompter_.inform(kFillCurrencyCodes);
    return added;
}

int Settings::append_accounts_in_command() {
    int added = 0;
    std::set<std::string> known;
    for (const tables::Record& a : db_.select(tables::table_def("zh_bi"), tables::kNaturalOrder))
        known.insert(account_key(a.text("Qsdm"), a.text("Zjzh")));
    for (const tables::Tr2Row& r : every_row(db_)) {
        // Rows with a total LX are skipped. New rows carry only Qsdm and Zjzh, taken from the
        // first holdings row of each trimmed pair.
        if (tables::is_total_code(trim(r.lx)) || !known.insert(account_key(r.qsdm, r.zjzh)).second) continue;
        tables::Record a(tables::table_def("zh_bi"));
        a.set_text("Qsdm", r.qsdm);
        a.set_text("Zjzh", r.zjzh);
        db_.insert(a);
        ++added;
    }
    return added;
}

int Settings::update_currency_rates() {
    return holdings_command([&](int& count) { count = currency_rates_in_command(); });
}

int Settings::currency_rates_in_command() {
    int count = 0;
    // Walks every holdings row in natural order. Rows whose QSDM is a total code get rate 1 from
    // zjzh_to_birate.
    for (const tables::Tr2Row& before : every_row(db_)) {
        tables::Tr2Row r = before;
        r.birate = lookups_.zjzh_to_birate(r.qsdm, r.zjzh);
        count += store_changed(db_, r, before);
    }
    return count;
}

int Settings::regenerate_accounts() {
    int count = 0;
    db_.command([&] {
        // An account is kept only when some holdings row still uses its trimmed broker and account
        // pair; none is spared otherwise.
        count = delete_unused(
            db_, "zh_bi", holding_accounts(db_),
            [](const tables::Record& r) { return account_key(r.text("Qsdm"), r.text("Zjzh")); },
            [](const std::string&) { return false; });
        count += append_accounts_in_command();
    });
    if (db_.count(tables::table_def("zh_bi"), {"TRIM(\"Bicode\") = ''", {}}) > 0) prompter_.inform(kFillCurrencyCodes);
    return count;
}

}  // namespace durafin::reference
