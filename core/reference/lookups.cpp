/*
 * Keeps each reference table in a CachedTable built by a loader function. Each public lookup takes
 * the cached map or vector, trims the right of its key, and returns the match. On a miss, some
 * lookups show a message through the counting prompter and return a fallback. Account currencies
 * take two steps: zh_bi gives a lower-cased currency code per broker and account pair, and bi
 * gives that currency's rate and name.
 */
#include "core/reference/lookups.h"

#include "core/common/text.h"
#include "core/tables/holdings_codes.h"
#include "core/tables/record.h"

namespace durafin::reference {

using tables::is_total_code;

namespace {

std::string account_key(const std::string& qsdm, const std::string& zjzh) {
    // The newline separator keeps ("12","3") apart from ("1","23"). Only trailing spaces are cut,
    // matching the trim_right calls in the lookups.
    return trim_right(qsdm) + '\n' + trim_right(zjzh);
}

// Maps a key field to a value field; the first row of a key wins, as a locate finds it.
std::unordered_map<std::string, std::string> text_map(tables::Database& db, const char* table, const char* order,
                                                      const char* key, const char* value) {
    std::unordered_map<std::string, std::string> m;
    for (const tables::Record& r : db.select(tables::table_def(table), order))
        m.try_emplace(r.text(key), r.text(value));
    return m;
}

std::unordered_map<std::string, Lookups::Type> load_types(tables::Database& db) {
    std::unordered_map<std::string, Lookups::Type> m;
    // Rates are narrowed to float once, here, so every caller gets the same 32-bit value.
    for (const tables::Record& r : db.select(tables::table_def("lx")))
        m.try_emplace(r.text("Lx"),
                      Lookups::Type{static_cast<float>(r.number("Zk_rate")), static_cast<float>(r.number("Sxf_rate")),
                                    static_cast<float>(r.number("Yhs_rate")), static_cast<float>(r.number("Bzj_rate")),
                                    r.boolean("Oversell"), r.text("Lxm")});
    return m;
}

std::vector<Lookups::Range> load_ranges(tables::Database& db) {
    std::vector<Lookups::Range> v;
    // Kept in ORDER index order because code_to_lx returns the first range that matches, so
    // earlier ranges take priority.
    for (const tables::Record& r : db.select(tables::table_def("code_to_lx"), "ORDER"))
        v.push_back({r.text("Code1"), r.text("Code2"), r.text("Lx")});
    return v;
}

std::unordered_map<std::string, std::string> load_account_currency(tables::Database& db) {
    std::unordered_map<std::string, std::string> m;
    for (const tables::Record& r : db.select(tables::table_def("zh_bi"), tables::kNaturalOrder))
        m.try_emplace(account_key(r.text("Qsdm"), r.text("Zjzh")), to_lower_ascii(r.text("Bicode")));
    return m;
}

std::vector<Lookups::Currency> load_currencies(tables::Database& db) {
    std::vector<Lookups::Currency> v;
    for (const tables::Record& r : db.select(tables::table_def("bi"), tables::kNaturalOrder))
        v.push_back({r.text("Code"), r.text("Name"), r.number("Rate"), r.boolean("Now")});
    return v;
}

}  // namespace

// The broker map is read in natural order and the code-to-name map in CODE order; in each, the
// first row of a key wins.
Lookups::Lookups(tables::Database& db, Prompter& prompter, StockList& stocks)
    : prompter_(prompter),
      stocks_(stocks),
      types_(db, tables::table_def("lx"), load_types),
      brokers_(db, tables::table_def("qs"),
               [](tables::Database& d) { return text_map(d, "qs", tables::kNaturalOrder, "Qsdm", "Qs"); }),
      names_(db, tables::table_def("code_n_p"),
             [](tables::Database& d) { return text_map(d, "code_n_p", "CODE", "CODE", "NAME"); }),
      ranges_(db, tables::table_def("code_to_lx"), load_ranges),
      account_currency_(db, tables::table_def("zh_bi"), load_account_currency),
      currencies_(db, tables::table_def("bi"), load_currencies) {}

const Lookups::Type* Lookups::type(const std::string& lx) {
    const auto& m = types_.get();
    auto it = m.find(trim_right(lx));
    return it == m.end() ? nullptr : &it->second;
}

std::string Lookups::lx_to_lxm(const std::string& lx) {
    if (const Type* t = type(lx)) return t->lxm;
    prompter_.inform("找不到类型码为" + lx + "的类型名,需进入设置窗口补充！");
    return "???";
}

float Lookups::lx_to_zk_rate(const std::string& lx) {
    const Type* t = type(lx);
    // An unknown type silently gets 1, with no message, unlike the fee rates.
    return t ? t->zk_rate : 1.0f;
}

float Lookups::lx_to_sxf_rate(const std::string& lx) {
    // Total codes carry no fees; they are tested before the lookup, so they never raise a message.
    if (is_total_code(lx)) return 0.0f;
    if (const Type* t = type(lx)) return t->sxf_rate;
    prompter_.inform("码为 " + lx + " 的类型未加入类型文件，手续费率且以0.003代之, 可进入设置窗口修改好再来计算!");
    return 0.003f;
}

float Lookups::lx_to_yhs_rate(const std::string& lx) {
    if (is_total_code(lx)) return 0.0f;
    if (const Type* t = type(lx)) return t->yhs_rate;
    prompter_.inform("类型码为 " + lx + " 的类型未加入类型文件,印花税率且以0.0045代之,可进入设置窗口修改好再来计算!");
    return 0.0045f;
}

float Lookups::lx_bzj_rate(const std::string& lx) {
    const Type* t = type(lx);
    return t ? t->bzj_rate : 1.0f;
}

bool Lookups::oversell(const std::string& lx) {
    const Type* t = type(lx);
    return t && t->oversell;
}

std::string Lookups::qsdm_to_qs(const std::string& qsdm) {
    const auto& m = brokers_.get();
    auto it = m.find(trim_right(qsdm));
    if (it != m.end()) return it->second;
    prompter_.inform("找不到券商代码为" + qsdm + "的券商名,需进入设置窗口补充！");
    return "???";
}

std::string Lookups::code_to_name(const std::string& code) {
    const auto& m = names_.get();
    auto it = m.find(trim_right(code));
    std::string name = it != m.end() ? it->second : stocks_.code_to_name(code);
    return name.empty() ? "???" : name;
}

std::string Lookups::code_to_lx(const std::string& code) {
    const std::string c = trim_right(code);
    for (const Range& r : ranges_.get())
        if (r.code1.size() == c.size() && r.code1 <= c && r.code2 >= c) return r.lx;
    return "???";
}

const Lookups::Currency* Lookups::currency_of(const std::string& qsdm, const std::string& zjzh) {
    const auto& accounts = account_currency_.get();
    auto it = accounts.find(account_key(qsdm, zjzh));
    if (it == accounts.end()) return nullptr;
    // Returns nullptr when the account has no zh_bi row or its code matches no bi row.
    for (const Currency& c : currencies_.get())
        if (c.code == it->second) return &c;
    return nullptr;
}

float Lookups::zjzh_to_birate(const std::string& qsdm, const std::string& zjzh) {
    // Rows whose QSDM is a total code use rate 1 without any lookup.
    if (is_total_code(qsdm)) return 1.0f;
    const Currency* c = currency_of(qsdm, zjzh);
    return c ? static_cast<float>(c->rate) : 1.0f;
}

std::string Lookups::zjzh_to_bi(const std::string& qsdm, const std::string& zjzh) {
    if (!is_total_code(qsdm)) {
        auto it = account_currency_.get().find(account_key(qsdm, zjzh));
        // Total rows and accounts missing from zh_bi fall through to the settlement currency.
        if (it != account_currency_.get().end()) return it->second;
    }
    return settlement_currency();
}

std::string Lookups::settlement_currency() {
    // The first row marked Now wins; the currency name lookup below follows the same rule.
    for (const Currency& c : currencies_.get())
        if (c.now) return c.code;
    return "";
}

std::string Lookups::settlement_currency_name() {
    for (const Currency& c : currencies_.get())
        if (c.now) return c.name;
    return "";
}

}  // namespace durafin::reference
