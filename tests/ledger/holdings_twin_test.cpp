// The holdings recalculation against a plain twin. Generated books go through Holdings::up_calc
// (bulk reads and writes, rates kept per walk, only changed fields written) and through a
// straightforward two-pass recalculation written here: whole typed rows read in holdings
// order, each field set as the rules say, every changed row saved by itself. Every field of
// every row, the totals and the sequence of messages and questions must agree. A failure
// names the seed of its book, so the book can be made again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/common/numbers.h"
#include "core/ledger/holdings.h"
#include "support/book.h"

namespace durafin::ledger {
namespace {

using tables::Tr2Row;

bool is_total(const std::string& code) { return code == "zzc" || code == "zzz"; }

// The recalculation as the rules read, with nothing kept between rows but the totals.
class PlainRecalculation {
public:
    PlainRecalculation(tables::Database& db, reference::Lookups& lookups, Prompter& prompter, Clock& clock)
        : db_(db), lookups_(lookups), prompter_(prompter), clock_(clock) {}

    const Totals& totals() const { return totals_; }

    void up_calc() {
        const Totals previous = totals_;
        try {
            db_.command([&] { run(previous); });
        } catch (...) {
            totals_ = previous;
            throw;
        }
    }

private:
    void run(const Totals& previous) {
        std::vector<Tr2Row> rows = tables::load_rows<Tr2Row>(db_, "No_PC");
        const std::vector<Tr2Row> stored = rows;
        totals_ = Totals{};
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].lx.empty()) {
                save_changed(rows, stored, i);
                totals_ = previous;
                stop_with(prompter_, kEmptyTypeStop);
            }
            first_pass(rows[i]);
        }
        if (totals_.market == 0) {
            save_changed(rows, stored, rows.size());
            totals_ = previous;
            stop_with(prompter_, kZeroTotalStop);
        }
        add_missing_totals(rows);
        for (Tr2Row& r : rows) second_pass(r);
        save_changed(rows, stored, rows.size());
    }

    void first_pass(Tr2Row& r) {
        if (r.birate == 0) r.birate = 1;
        if (is_total(r.qsdm)) return;
        if (r.bs != -1) r.bs = 1;
        if (r.lx == "xj") r.price1 = r.price2 = 1;
        if (r.price2 == 0 &&
            prompter_.ask("发现一个名为" + r.name + "的证券当前价(价格2)是0，改为和买入价(价格1)相同吗？"))
            r.price2 = static_cast<float>(r.price1);
        const float a = static_cast<float>(r.amt), p1 = static_cast<float>(r.price1);
        const float p2 = static_cast<float>(r.price2), m = lookups_.lx_bzj_rate(r.lx);
        r.cost1 = a * p1 * m;
        r.cost2 = static_cast<double>(round_half_even(r.cost1 + r.bs * static_cast<double>(a) * (double{p2} - p1)));
        if (r.zk_rate == 0) r.zk_rate = 1;
        fill_texts(r);
        if (r.lx == "xj") r.cost1 = r.cost2 = r.amt;
        const double rate = ratio_as_typed(lookups_.zjzh_to_birate(r.qsdm, r.zjzh));
        const double discount = ratio_as_typed(static_cast<float>(r.zk_rate));
        totals_.cost += r.cost1 * rate;
        totals_.market += r.cost2 * rate;
        totals_.discount += (r.cost2 > 0 ? discount * r.cost2 : r.cost2) * rate;
    }

    void fill_texts(Tr2Row& r) {
        if (r.date1.empty() && r.code != "xj" && !is_total(r.code)) r.date1 = clock_.today();
        if (r.name.empty()) r.name = lookups_.code_to_name(r.code);
        if (r.qs.empty()) r.qs = lookups_.qsdm_to_qs(r.qsdm);
        if (r.lxm.empty()) r.lxm = lookups_.lx_to_lxm(r.lx);
        if (r.zjzh.empty() && r.lx < "z") r.zjzh = "?";
        if (r.qs.empty()) r.qs = "?";
        if (r.gddm.empty() && r.lx < "z") r.gddm = "?";
        if (r.code == "xj") r.gddm = "xj";
    }

    static void add_missing_totals(std::vector<Tr2Row>& rows) {
        bool zzc = false, zzz = false;
        for (const Tr2Row& r : rows) zzc = zzc || r.lx == "zzc", zzz = zzz || r.lx == "zzz";
        Tr2Row t;
        t.zk_rate = 1;
        if (!zzc) {
            t.lx = t.code = "zzc";
            rows.push_back(t);
        }
        if (!zzz) {
            t.lx = t.qsdm = t.code = "zzz";
            t.qs = t.name = "折扣总值";
            rows.push_back(t);
        }
    }

    void second_pass(Tr2Row& r) {
        const Totals& t = totals_;
        if (r.lx == "xj") {
            r.price1 = r.price2 = 1;
            r.sxf = r.yhs = r.income = r.inc = 0;
            r.cost1 = r.cost2 = r.amt;
        } else if (r.lx == "zzc") {
            set_total(r, "市价总值", t.market, t.market);
        } else if (r.lx == "zzz") {
            set_total(r, "折扣总值", static_cast<double>(round_half_even(t.discount)), t.discount);
        } else {
            const float c = lookups_.lx_to_sxf_rate(r.lx);
            const float s = lookups_.lx_to_yhs_rate(r.lx);
            r.sxf = std::fabs(r.cost1) * c;
            r.yhs = std::fabs(r.cost1) * s;
            r.income = r.cost2 - r.cost1 - r.sxf - r.yhs;
        }
        r.inc = std::trunc(r.cost1) != 0 ? r.income * 100 / r.cost1 : 9999.9;
        const double b = is_total(r.lx) ? 1 : r.birate > 0 ? r.birate : lookups_.zjzh_to_birate(r.qsdm, r.zjzh);
        r.per = static_cast<double>(round_half_even(r.cost2 * 10000 * b / t.market)) * 0.01;
    }

    // A total row: `value` is its COST2, `total` the total its ratio and gain are taken from.
    void set_total(Tr2Row& r, const char* caption, double value, double total) {
        r.wth = "###";
        r.qsdm = r.code = r.lx;
        r.qs = r.name = r.lxm = caption;
        r.amt = r.cost1 = totals_.cost;
        r.cost2 = value;
        r.price1 = 1;
        r.price2 = totals_.cost != 0 ? total / totals_.cost : 0;
        r.sxf = r.yhs = 0;
        r.income = total - totals_.cost;
    }

    // Saves the first `count` rows where they differ from the stored rows; a new row is added.
    void save_changed(std::vector<Tr2Row>& rows, const std::vector<Tr2Row>& stored, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (i >= stored.size() || !(rows[i] == stored[i])) tables::save_row(db_, rows[i]);
    }

    tables::Database& db_;
    reference::Lookups& lookups_;
    Prompter& prompter_;
    Clock& clock_;
    Totals totals_;
};

// Answers each question from a seeded coin and records every text with its answer, so
// that two runs given the same seed answer the same questions alike.
class CoinPrompter : public Prompter {
public:
    void restart(unsigned seed) {
        coin_.seed(seed);
        said_.clear();
    }
    void inform(const std::string& text) override { said_.push_back("message: " + text); }
    bool ask(const std::string& text) override {
        const bool yes = coin_() % 2 == 0;
        said_.push_back("question: " + text + (yes ? " -> yes" : " -> no"));
        return yes;
    }
    const std::vector<std::string>& said() const { return said_; }

private:
    std::mt19937 coin_;
    std::vector<std::string> said_;
};

// The reference data every book is valued with: types with and without margin, two
// currencies besides the settlement one, and fund accounts of the same number at two brokers
// in different currencies. The books also use a type (q) and a broker (09) it lacks.
void add_reference(tables::Database& db) {
    test::add_row(db, "lx",
                  {{"Lx", "a"},
                   {"Lxm", "A股"},
                   {"Sxf_rate", "0.003"},
                   {"Yhs_rate", "0.001"},
                   {"Zk_rate", "0.8"},
                   {"Bzj_rate", "1"}});
    test::add_row(db, "lx",
                  {{"Lx", "f"},
                   {"Lxm", "期货"},
                   {"Sxf_rate", "0.0002"},
                   {"Yhs_rate", "0"},
                   {"Zk_rate", "1"},
                   {"Bzj_rate", "0.12"}});
    test::add_row(db, "lx",
                  {{"Lx", "b"}, {"Lxm", "债券"}, {"Sxf_rate", "0.001"}, {"Zk_rate", "0.9"}, {"Bzj_rate", "1"}});
    test::add_row(db, "lx", {{"Lx", "xj"}, {"Lxm", "现金"}, {"Zk_rate", "1"}, {"Bzj_rate", "1"}});
    test::add_row(db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}});
    test::add_row(db, "qs", {{"Qsdm", "02"}, {"Qs", "华泰"}});
    test::add_row(db, "bi", {{"Code", "rmb"}, {"Rate", "1"}, {"Now", "1"}});
    test::add_row(db, "bi", {{"Code", "usd"}, {"Rate", "7.13"}});
    test::add_row(db, "bi", {{"Code", "hkd"}, {"Rate", "0.917"}});
    test::add_row(db, "zh_bi", {{"Qsdm", "02"}, {"Zjzh", "2001"}, {"Bicode", "usd"}});
    test::add_row(db, "zh_bi", {{"Qsdm", "01"}, {"Zjzh", "1002"}, {"Bicode", "hkd"}});
    test::add_row(db, "code_n_p", {{"CODE", "600000"}, {"NAME", "浦发银行"}});
    test::add_row(db, "code_n_p", {{"CODE", "IF2601"}, {"NAME", "沪深主连"}});
}

// A generated book: its rows as stored before the first recalculation, and the edits made
// between the first and the second (as a user changes prices and types in the editor).
struct GeneratedBook {
    std::vector<Tr2Row> rows;
    struct Edit {
        size_t row;  // in `rows`
        double price2;
        double amt;
        std::string lx, name;
    };
    std::vector<Edit> edits;
};

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    GeneratedBook book() {
        GeneratedBook g;
        const bool all_zero = chance(0.06);    // a book whose market total is 0
        const bool empty_type = chance(0.12);  // a book with a row of no type
        const int n = between(5, 40);
        for (int i = 0; i < n; ++i) g.rows.push_back(row(all_zero));
        if (empty_type) g.rows[static_cast<size_t>(between(0, n - 1))].lx = "";
        if (chance(0.5)) g.rows.insert(g.rows.begin() + between(0, n), total("zzc", "市价总值"));
        if (chance(0.5)) g.rows.insert(g.rows.begin() + between(0, n), total("zzz", "折扣总值"));
        for (size_t i = 0; i < g.rows.size(); ++i) {
            const Tr2Row& r = g.rows[i];
            if (is_total(r.lx) || !chance(0.4)) continue;
            GeneratedBook::Edit e{i, chance(0.1) ? 0 : price(r.price1), r.amt, r.lx.empty() && chance(0.7) ? "a" : r.lx,
                                  chance(0.1) ? "" : r.name};
            if (all_zero && chance(0.3)) e.amt = between(1, 2000);
            g.edits.push_back(e);
        }
        return g;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    template <class T>
    T pick(std::initializer_list<T> choices) {
        return choices.begin()[between(0, static_cast<int>(choices.size()) - 1)];
    }
    // A price of a few decimals near `base`, as quotes are typed.
    double price(double base) {
        const double p = base * std::uniform_real_distribution<double>(0.8, 1.25)(rng_);
        return std::round(p * 1000) / 1000;
    }

    Tr2Row row(bool all_zero) {
        Tr2Row r;
        const auto [qsdm, zjzh] = pick<std::pair<const char*, const char*>>(
            {{"01", "1001"}, {"01", "1002"}, {"01", "2001"}, {"02", "2001"}, {"02", "2002"}, {"09", "9001"}});
        r.qsdm = qsdm, r.zjzh = zjzh, r.qs = r.qsdm == "01" ? "国泰" : r.qsdm == "02" ? "华泰" : "";
        r.gddm = "A" + r.zjzh;
        r.date1 = Date(2026, between(1, 12), between(1, 28));
        if (chance(0.2)) {  // cash, or frozen funds of a pending order
            r.code = r.lx = "xj", r.name = r.lxm = "现金";
            r.amt = std::round(std::uniform_real_distribution<double>(-20000, 500000)(rng_) * 100) / 100;
            r.price1 = r.price2 = pick({1.0, 0.0, 1.5});
            if (chance(0.3)) r.wth = "26121109" + std::to_string(between(10, 99)), r.amt = -std::fabs(r.amt);
        } else {
            r.lx = pick<const char*>({"a", "a", "a", "f", "b", "q"});
            r.code = r.lx == "f" ? pick<const char*>({"IF2601", "IC2603"})
                                 : pick<const char*>({"600000", "600036", "000001", "110001", "900001", "AAPL"});
            r.name = r.code;
            r.lxm = r.lx == "q" ? std::string() : r.lx;
            r.amt = r.lx == "f" ? between(1, 20) : between(1, 100) * 100;
            if (chance(0.05)) r.amt = -r.amt;  // oversold remainder
            r.price1 = r.lx == "f" ? price(3500) : price(pick({0.0, 3.0, 12.0, 45.0, 180.0}));
            r.price2 = chance(0.15) ? 0 : price(r.price1 == 0 ? 10 : r.price1);
            r.bs = pick({1, 1, 1, -1, 0, 2});
            r.zk_rate = pick({0.8, 0.8, 1.0, 0.0, 0.9});
            if (chance(0.1)) r.wth = "26121110" + std::to_string(between(10, 99));     // pending order
            if (chance(0.05)) r.wth = "P2026120" + std::to_string(between(100, 999));  // closed
        }
        r.birate = pick({1.0, 1.0, 1.0, 0.0, -1.0, 7.13, 0.5});
        if (chance(0.3)) {  // values of an earlier recalculation, out of date now
            r.cost1 = between(0, 100000), r.cost2 = between(0, 100000), r.per = between(0, 10000) / 100.0;
            r.sxf = between(0, 300), r.income = between(-500, 500), r.inc = between(-50, 50);
        }
        if (all_zero) r.amt = 0;
        blank_texts(r);
        return r;
    }

    void blank_texts(Tr2Row& r) {
        if (chance(0.08)) r.name = "";
        if (chance(0.08)) r.qs = "";
        if (chance(0.08)) r.lxm = "";
        if (chance(0.08)) r.gddm = "";
        if (chance(0.05)) r.zjzh = "";
        if (chance(0.08)) r.date1 = Date();
    }

    Tr2Row total(const char* code, const char* caption) {
        Tr2Row r;
        r.wth = "###", r.qsdm = r.code = r.lx = code, r.qs = r.name = r.lxm = caption;
        r.amt = r.cost1 = between(0, 900000), r.cost2 = between(0, 900000), r.price1 = 1;
        r.zk_rate = pick({1.0, 0.0}), r.birate = pick({1.0, 0.0});
        return r;
    }

    std::mt19937 rng_;
};

// The same book with runs of closed rows between its rows, 0 to 40 at each place, so that
// the open rows lie far apart in row-id order and are read and written one by one.
GeneratedBook among_closed_rows(const GeneratedBook& g, unsigned seed) {
    std::mt19937 rng(seed);
    GeneratedBook out;
    std::vector<size_t> place;
    for (const Tr2Row& r : g.rows) {
        for (int k = std::uniform_int_distribution<int>(0, 2)(rng) * 20; k > 0; --k) {
            Tr2Row closed;
            closed.wth = "P2026110" + std::to_string(100 + k), closed.qsdm = "01", closed.zjzh = "1001";
            closed.code = closed.name = "600036", closed.lx = "a", closed.amt = 100 * k, closed.price1 = 9.5;
            closed.price2 = 10.25;
            out.rows.push_back(closed);
        }
        place.push_back(out.rows.size());
        out.rows.push_back(r);
    }
    out.edits = g.edits;
    for (GeneratedBook::Edit& e : out.edits) e.row = place[e.row];
    return out;
}

// What a recalculation left: every row in row-id order, the totals, and what it said.
struct Outcome {
    std::vector<Tr2Row> rows;
    Totals totals;
    std::vector<std::string> said;
    std::string error;  // the stop or error that ended it
};

// The first difference between two outcomes, named by row id and field; "" when none.
std::string first_difference(const Outcome& fast, const Outcome& plain) {
    char line[400];
    if (fast.error != plain.error) return "ended with \"" + fast.error + "\" / \"" + plain.error + "\"";
    if (fast.said != plain.said) {
        std::string s = "said:\n";
        for (const std::string& t : fast.said) s += "  fast:  " + t + "\n";
        for (const std::string& t : plain.said) s += "  plain: " + t + "\n";
        return s;
    }
    const double ft[] = {fast.totals.cost, fast.totals.market, fast.totals.discount};
    const double pt[] = {plain.totals.cost, plain.totals.market, plain.totals.discount};
    for (int i = 0; i < 3; ++i)
        if (ft[i] != pt[i]) {
            std::snprintf(line, sizeof line, "total %s: %.17g / %.17g",
                          i == 0   ? "cost"
                          : i == 1 ? "market"
                                   : "discount",
                          ft[i], pt[i]);
            return line;
        }
    if (fast.rows.size() != plain.rows.size())
        return std::to_string(fast.rows.size()) + " rows / " + std::to_string(plain.rows.size());
    for (size_t i = 0; i < fast.rows.size(); ++i) {
        const tables::Record f = fast.rows[i].to_record(), p = plain.rows[i].to_record();
        if (f.row_id() != p.row_id())
            return "row id " + std::to_string(f.row_id()) + " / " + std::to_string(p.row_id());
        for (size_t k = 0; k < f.def().fields.size(); ++k) {
            if (f.cell(k) == p.cell(k)) continue;
            const tables::FieldDef& field = f.def().fields[k];
            auto show = [](const tables::Cell& c) {
                char buf[40];
                if (const double* d = std::get_if<double>(&c))
                    return std::snprintf(buf, sizeof buf, "%.17g", *d), std::string(buf);
                if (const std::int64_t* n = std::get_if<std::int64_t>(&c)) return std::to_string(*n);
                return "\"" + std::get<std::string>(c) + "\"";
            };
            return "row " + std::to_string(f.row_id()) + " field " + field.name + ": " + show(f.cell(k)) + " / " +
                   show(p.cell(k));
        }
    }
    return "";
}

// One side of the comparison: a book of its own with the reference data, and the
// recalculation under test, made afresh for each generated book and kept for its two runs.
template <class Recalculation>
class Side {
public:
    Side() {
        // Thousands of small commands: a crash of the test need not survive, so no syncs.
        book_.db->sql().exec("PRAGMA main.synchronous = OFF; PRAGMA wsp.synchronous = OFF");
        add_reference(*book_.db);
    }

    // Stores the generated rows in place of the last book's.
    void load(const GeneratedBook& g) {
        book_.db->command([&] {
            book_.db->empty(Tr2Row::def());
            for (Tr2Row r : g.rows) tables::save_row(*book_.db, r);
        });
        recalculation_ = std::make_unique<Recalculation>(*book_.db, lookups_, prompter_, clock_);
    }

    // The book's edits, each to the row stored at the same place in row-id order.
    void edit(const GeneratedBook& g) {
        const std::vector<Tr2Row> stored = tables::load_rows<Tr2Row>(*book_.db, tables::kNaturalOrder);
        book_.db->command([&] {
            for (const GeneratedBook::Edit& e : g.edits) {
                Tr2Row r = stored.at(e.row);
                r.price2 = e.price2, r.amt = e.amt, r.lx = e.lx, r.name = e.name;
                tables::save_row(*book_.db, r);
            }
        });
    }

    Outcome recalculate(unsigned answers_seed) {
        prompter_.restart(answers_seed);
        Outcome out;
        try {
            recalculation_->up_calc();
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        out.rows = tables::load_rows<Tr2Row>(*book_.db, tables::kNaturalOrder);
        out.totals = recalculation_->totals();
        out.said = prompter_.said();
        return out;
    }

    std::string dump() { return test::dump_tr2(*book_.db); }

private:
    test::Book book_;
    CoinPrompter prompter_;
    FixedClock clock_{{Date(2026, 12, 11), 9, 31, 5}};
    reference::StockList stocks_{*book_.db};
    reference::Lookups lookups_{*book_.db, prompter_, stocks_};
    std::unique_ptr<Recalculation> recalculation_;
};

// Recalculates `books` generated books (with `closed_between`, among runs of closed rows),
// each then edited and recalculated again, on both sides, and compares every outcome.
void compare_books(unsigned books, bool closed_between) {
    Side<Holdings> fast;
    Side<PlainRecalculation> plain;
    int empty_type_stops = 0, zero_total_stops = 0, questions = 0, failures = 0;
    for (unsigned seed = 1; seed <= books && failures < 3; ++seed) {
        const GeneratedBook g =
            closed_between ? among_closed_rows(Generator(seed).book(), seed) : Generator(seed).book();
        fast.load(g);
        plain.load(g);
        const std::string book = fast.dump();
        for (unsigned run = 1; run <= 2; ++run) {
            if (run == 2) fast.edit(g), plain.edit(g);
            const Outcome f = fast.recalculate(seed * 2 + run), p = plain.recalculate(seed * 2 + run);
            const std::string difference = first_difference(f, p);
            if (!difference.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ", run " << run << " (fast / plain): " << difference
                              << "\nthe book as generated:\n"
                              << book;
                break;
            }
            empty_type_stops += f.error == kEmptyTypeStop;
            zero_total_stops += f.error == kZeroTotalStop;
            for (const std::string& s : f.said) questions += s.starts_with("question: ");
        }
    }
    // The generated books reach the branches they are made for.
    EXPECT_GT(empty_type_stops, static_cast<int>(books) * 3 / 40);
    EXPECT_GT(zero_total_stops, static_cast<int>(books) / 40);
    EXPECT_GT(questions, static_cast<int>(books));
}

// Books of 5 to 40 rows: positions long, short and on margin, cash and frozen funds, pending
// and closed orders, three currencies, unknown types and brokers, blank texts, zero current
// prices answered both ways, total rows present or missing, books that stop at a row of no
// type or at a zero market total. Each book is recalculated, edited and recalculated again.
TEST(RecalculationTwin, GeneratedBooksComeOutAsThePlainTwoPassRecalculation) { compare_books(400, false); }

// The same books with their open rows far apart among closed rows, as in a book of many
// trades: the rows are looked up by row id where a walk would step over the closed ones.
TEST(RecalculationTwin, BooksOfMostlyClosedRowsComeOutAsThePlainRecalculation) { compare_books(200, true); }

}  // namespace
}  // namespace durafin::ledger
