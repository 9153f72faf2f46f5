#include "core/ledger/holdings.h"

#include <cmath>

#include "core/common/numbers.h"
#include "core/tables/rows.h"

namespace durafin::ledger {

using tables::Tr2Row;

namespace {

bool is_total(const std::string& qsdm) { return qsdm == "zzc" || qsdm == "zzz"; }

// The rows as read, both as stored and as typed rows to work on.
struct ReadRows {
    std::vector<tables::Record> stored;
    std::vector<Tr2Row> rows;
};

ReadRows read_rows(tables::Database& db) {
    ReadRows r;
    r.stored = db.select(Tr2Row::def(), "No_PC");
    r.rows.reserve(r.stored.size());
    for (const tables::Record& x : r.stored) r.rows.push_back(Tr2Row::from_record(x));
    return r;
}

// Writes the fields that changed since the rows were read; appends the new rows.
void save_changed(tables::Database& db, std::vector<Tr2Row>& rows, const std::vector<tables::Record>& stored,
                  size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (i >= stored.size()) tables::save_row(db, rows[i]);
        else if (!(rows[i] == Tr2Row::from_record(stored[i]))) db.update_changed(rows[i].to_record(), stored[i]);
    }
}

void fill_total(Tr2Row& r, const char* code, const char* caption, double cost, double value) {
    r.wth = "###";
    r.qsdm = r.code = code;
    r.qs = r.name = r.lxm = caption;
    r.amt = r.cost1 = cost;
    r.cost2 = value;
    r.price1 = 1;
    r.price2 = cost != 0 ? value / cost : 0;  // an all-zero cost total leaves the ratio 0
    r.sxf = r.yhs = 0;
}

}  // namespace

std::string ten_thousands(double amount) { return fixed(to_decimals(amount * 0.0001, 2), 2); }

Holdings::Holdings(tables::Database& db, tables::Lookups& lookups, Prompter& prompter, Clock& clock)
    : db_(db), lookups_(lookups), prompter_(prompter), clock_(clock) {}

void value_costs(Tr2Row& r, float m, float p2) {
    const float a = static_cast<float>(r.amt);
    const float p1 = static_cast<float>(r.price1);
    r.cost1 = a * p1 * m;
    r.cost2 = static_cast<double>(
        round_half_even(r.cost1 + r.bs * static_cast<double>(a) * (static_cast<double>(p2) - p1)));
}

void value_gains(Tr2Row& r, float c, float s) {
    r.sxf = std::fabs(r.cost1) * c;
    r.yhs = std::fabs(r.cost1) * s;
    r.income = r.cost2 - r.cost1 - r.sxf - r.yhs;
}

void set_gain_rate(Tr2Row& r) { r.inc = std::trunc(r.cost1) != 0 ? r.income * 100 / r.cost1 : 9999.9; }

void value_position(Tr2Row& r, tables::Lookups& lookups, float p2) {
    value_costs(r, lookups.lx_bzj_rate(r.lx), p2);
    value_gains(r, lookups.lx_to_sxf_rate(r.lx), lookups.lx_to_yhs_rate(r.lx));
    set_gain_rate(r);
}

void Holdings::first_pass(Tr2Row& r) {
    if (r.birate == 0) r.birate = 1;
    if (is_total(r.qsdm)) return;
    if (r.bs != -1) r.bs = 1;
    if (r.lx == "xj") r.price1 = r.price2 = 1;  // cash is worth its amount, whatever its row says
    if (r.price2 == 0 &&
        prompter_.ask("发现一个名为" + r.name + "的证券当前价(价格2)是0，改为和买入价(价格1)相同吗？"))
        r.price2 = static_cast<float>(r.price1);
    value_costs(r, lookups_.lx_bzj_rate(r.lx), static_cast<float>(r.price2));
    if (r.zk_rate == 0) r.zk_rate = 1;
    if (r.date1.empty() && r.code != "xj" && r.code != "zzc" && r.code != "zzz") r.date1 = clock_.today();
    if (r.name.empty()) r.name = lookups_.code_to_name(r.code);
    if (r.qs.empty()) r.qs = lookups_.qsdm_to_qs(r.qsdm);
    if (r.lxm.empty()) r.lxm = lookups_.lx_to_lxm(r.lx);
    if (r.zjzh.empty() && r.lx < "z") r.zjzh = "?";
    if (r.qs.empty()) r.qs = "?";
    if (r.gddm.empty() && r.lx < "z") r.gddm = "?";
    if (r.code == "xj") r.gddm = "xj";
    const float rate = lookups_.zjzh_to_birate(r.qsdm, r.zjzh);
    const float cost2 = static_cast<float>(r.cost2);
    totals_.cost += static_cast<float>(r.cost1) * rate;
    totals_.market += cost2 * rate;
    totals_.discount += (cost2 > 0 ? static_cast<float>(r.zk_rate) * cost2 : cost2) * rate;
}

void Holdings::second_pass(Tr2Row& r) {
    if (r.lx == "xj") {
        r.price1 = r.price2 = 1;
        r.sxf = r.yhs = r.income = r.inc = 0;
        r.cost1 = r.cost2 = r.amt;
    } else if (r.lx == "zzc") {
        fill_total(r, "zzc", "市价总值", totals_.cost, totals_.market);
        r.income = static_cast<double>(totals_.market) - totals_.cost;
    } else if (r.lx == "zzz") {
        fill_total(r, "zzz", "折扣总值", totals_.cost, static_cast<double>(round_half_even(totals_.discount)));
        r.price2 = totals_.cost != 0 ? static_cast<double>(totals_.discount) / totals_.cost : 0;
        r.income = static_cast<double>(totals_.discount) - totals_.cost;
    } else {
        value_gains(r, lookups_.lx_to_sxf_rate(r.lx), lookups_.lx_to_yhs_rate(r.lx));
    }
    set_gain_rate(r);
    double b = 1;
    if (!is_total(r.lx)) b = r.birate > 0 ? r.birate : lookups_.zjzh_to_birate(r.qsdm, r.zjzh);
    r.per = static_cast<double>(round_half_even(r.cost2 * 10000 * b / totals_.market)) * 0.01;
}

void Holdings::append_missing_totals(std::vector<Tr2Row>& rows) {
    bool has_zzc = false, has_zzz = false;
    for (const Tr2Row& r : rows) {
        has_zzc = has_zzc || r.lx == "zzc";
        has_zzz = has_zzz || r.lx == "zzz";
    }
    if (!has_zzc) {
        Tr2Row t;
        t.lx = t.code = "zzc";
        t.zk_rate = 1;
        rows.push_back(t);
    }
    if (!has_zzz) {
        Tr2Row t;
        t.lx = t.qsdm = t.code = "zzz";
        t.qs = t.name = "折扣总值";
        t.zk_rate = 1;
        rows.push_back(t);
    }
}

void Holdings::up_calc() {
    db_.command([&] {
        ReadRows read = read_rows(db_);
        std::vector<Tr2Row>& rows = read.rows;
        const std::vector<tables::Record>& before = read.stored;
        const Totals previous = totals_;
        totals_ = Totals{};
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].lx.empty()) {
                save_changed(db_, rows, before, i);
                totals_ = previous;  // the totals of the last complete run stay in force
                stop_with(prompter_, kEmptyTypeStop);
            }
            first_pass(rows[i]);
        }
        if (totals_.market == 0) {
            save_changed(db_, rows, before, rows.size());
            totals_ = previous;
            stop_with(prompter_, kZeroTotalStop);
        }
        append_missing_totals(rows);
        for (Tr2Row& r : rows) second_pass(r);
        save_changed(db_, rows, before, rows.size());
    });
    out_of_date_ = false;
}

std::string Holdings::market_label() const { return "市值=" + ten_thousands(totals_.market) + "万"; }

std::string Holdings::discount_label() const { return "折扣总值=" + ten_thousands(totals_.discount) + "万"; }

std::optional<Tr2Row> cash_row(tables::Database& db, const std::string& qsdm, const std::string& zjzh) {
    auto rows = tables::load_rows<Tr2Row>(
        db, "No_PC", {"\"QSDM\" = ? AND \"ZJZH\" = ? AND \"CODE\" = 'xj' AND \"WTH\" = ''", {qsdm, zjzh}});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::int64_t Holdings::zjzhxj1(const std::string& qsdm, const std::string& zjzh) {
    std::optional<Tr2Row> cash = cash_row(db_, qsdm, zjzh);
    if (!cash) {
        prompter_.inform(kNoFundAccount);
        return 0;
    }
    return trunc_whole(cash->amt);
}

std::int64_t Holdings::zjzhxj(const std::string& qsdm, const std::string& zjzh) {
    auto rows = tables::load_rows<Tr2Row>(db_, "No_PC", {"\"QSDM\" = ? AND \"ZJZH\" = ?", {qsdm, zjzh}});
    if (rows.empty()) {
        prompter_.inform(kNoFundAccount);
        return 0;
    }
    double sum = 0;
    for (const Tr2Row& r : rows)
        if (r.code == "xj") sum += r.amt;
    return trunc_whole(sum);
}

}  // namespace durafin::ledger
