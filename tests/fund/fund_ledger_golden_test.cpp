// The fund ledger's recalculation and valuation (calc) on generated ledgers (payments, withdrawals, settled rows,
// manager rows, transfers, market rows), every field of every row after each step printed
// to 17 significant digits and compared with the recorded results in
// tests/fund/expected/fund_ledger_golden_<seed>.txt. The rows are compared in blocks of 50
// by a hash of their printed lines, so the files stay small; the last row of each step is
// kept in full. A difference names the step and the block; with DURAFIN_GOLDEN_DUMP=folder
// the whole printed ledgers are written there, to compare two builds line by line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "core/common/numbers.h"
#include "core/fund/fund_ledger.h"
#include "core/fund/valuation.h"
#include "support/expected_text.h"
#include "support/ledger_fixture.h"

namespace durafin::fund {
namespace {

using tables::Fund2Row;

constexpr size_t kBlock = 50;

std::string number(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

std::string printed(const Fund2Row& r) {
    std::string s = std::to_string(r.row_id) + "|" + r.dt.iso() + "|" + r.zjzh + "|" + r.pycode + "|" + r.name;
    for (double x : {r.input}) s += "|" + number(x);
    s += "|" + r.xabc;
    for (double x : {r.unit, r.inc, r.price, r.fund, r.per, r.l_price, r.dmoney, r.sz, r.shz}) s += "|" + number(x);
    return s + "|" + r.note + "|" + r.b1 + "|" + std::to_string(r.czxh) + "|" + std::to_string(r.num) + "|" + r.qsdm;
}

// FNV-1a, 64 bits: the same on every platform.
std::string hash_of(const std::vector<std::string>& lines, size_t from, size_t to) {
    std::uint64_t h = 14695981039346656037ull;
    for (size_t i = from; i < to; ++i)
        for (unsigned char c : lines[i] + "\n") h = (h ^ c) * 1099511628211ull;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

class FundLedgerGoldenTest : public test::LedgerTest {
protected:
    void SetUp() override { test::add_row(*b.db, "qs", {{"Qsdm", "01"}, {"Qs", "国泰"}}); }

    // A ledger of n rows from 2015-01-05 on, five rows a day, the first of each day a market
    // row. Most rows are unnumbered or uncomputed, as typed or imported.
    void generate(unsigned seed, int n) {
        std::mt19937 rnd(seed);
        // Drawn from the generator's raw numbers, which every standard library gives alike.
        auto uniform = [&rnd](double lo, double hi) { return lo + (hi - lo) * (rnd() / 4294967296.0); };
        auto cents = [](double x) { return std::round(x * 100) / 100; };
        const Date start(2015, 1, 5);
        b.db->command([&] {
            Fund2Row m;
            m.dt = start, m.pycode = kManagerCode, m.name = "管理人", m.xabc = "y", m.price = 1, m.num = 1;
            m.sz = 3000, m.shz = 1300;
            tables::save_row(*b.db, m);
            double total = 0;
            int num = 1, serial = 0;
            for (int i = 1; i < n; ++i) {
                Fund2Row r;
                r.dt = start.plus_days(1 + i / 5);
                r.sz = 3000 + i % 700, r.shz = 1300 + i % 300;
                r.xabc = rnd() % 4 == 0 ? "a" : "y";
                r.pycode = "tz" + std::to_string(rnd() % 40);
                r.name = "投资人" + std::to_string(rnd() % 9);
                const double u = uniform(0, 1);
                if (i % 5 == 1) {  // the day's gain or loss; now and then none, or on an empty fund
                    r.pycode = kMarketCode, r.name = "市场", r.xabc = "";
                    r.input = u < 0.1 ? 0 : cents(total * uniform(-0.03, 0.035));
                } else if (u < 0.55) {
                    r.input = rnd() % 7 == 0 ? 100000.0 / 3 : cents(uniform(1000, 200000));
                } else if (u < 0.68) {  // an unsettled withdrawal
                    r.input = -cents(uniform(500, 50000));
                } else if (u < 0.76) {  // a settled withdrawal keeps its negative units
                    r.input = -cents(uniform(500, 50000)), r.czxh = ++serial, r.unit = -cents(r.input / -1.37);
                } else if (u < 0.82) {  // a settled investment keeps its units
                    r.input = cents(uniform(1000, 90000)), r.czxh = serial, r.unit = cents(r.input / 1.21);
                } else if (u < 0.86) {  // the manager: without money its units are cleared
                    r.pycode = kManagerCode, r.name = "管理人";
                    r.input = rnd() % 2 == 0 ? 0 : cents(uniform(100, 9000)), r.unit = 123.45;
                } else if (u < 0.89) {  // above ten million: whole units
                    r.input = cents(uniform(1.0e7, 3.0e7));
                } else if (u < 0.93) {  // a serial below 0 becomes 0
                    r.input = cents(uniform(1000, 9000)), r.czxh = -1;
                } else if (u < 0.96) {  // a transfer from another managed account
                    r.pycode = "$1002", r.name = "转帐", r.input = cents(uniform(-20000, 60000));
                } else {  // a row typed with a price and units that the recalculation replaces
                    r.input = cents(uniform(1000, 9000)), r.price = 1.2345, r.unit = 77;
                }
                total += r.input;
                if (r.pycode != kMarketCode && rnd() % 10 != 0) r.num = ++num;
                tables::save_row(*b.db, r);
            }
        });
    }

    std::vector<Fund2Row> ledger() { return tables::load_rows<Fund2Row>(*b.db); }

    // The first payment of an investor in key order.
    Fund2Row first_payment() {
        for (const Fund2Row& r : ledger())
            if (r.pycode.rfind("tz", 0) == 0 && r.czxh == 0) return r;
        throw std::logic_error("no payment");
    }

    void set_input(std::int64_t row_id, double input) {
        SQLite::Statement st(b.db->sql(), "UPDATE fund2 SET INPUT = ? WHERE rowid = ?");
        st.bind(1, input), st.bind(2, row_id);
        st.exec();
    }

    // The step's lines: its header, a hash per block of rows, and the last row in full.
    void record(const std::string& step, const std::string& result) {
        std::vector<std::string> rows;
        for (const Fund2Row& r : ledger()) rows.push_back(printed(r));
        lines_.push_back(step + " " + result + " rows " + std::to_string(rows.size()));
        for (size_t i = 0; i < rows.size(); i += kBlock) {
            const size_t to = std::min(rows.size(), i + kBlock);
            lines_.push_back("  " + std::to_string(i) + "-" + std::to_string(to - 1) + " " + hash_of(rows, i, to));
        }
        if (!rows.empty()) lines_.push_back("  last " + rows.back());
        printed_.push_back("== " + step);
        printed_.insert(printed_.end(), rows.begin(), rows.end());
    }

    void run(unsigned seed, int n) {
        generate(seed, n);
        const std::vector<Fund2Row> all = ledger();
        record("computed", std::to_string(fund.up_calc(all.front().row_id)));

        // The first payment moved by an amount far above what the running total absorbs.
        const Fund2Row first = first_payment();
        set_input(first.row_id, first.input + 1234567.89);
        record("first-payment-changed", std::to_string(fund.up_calc(first.row_id)));

        // A row changed in the middle, the recalculation asked from a later row: it starts
        // at the row before the changed one.
        set_input(all[all.size() * 3 / 5].row_id, 4321.09);
        record("middle-changed", std::to_string(fund.up_calc(all[all.size() * 4 / 5].row_id)));

        // "重算基金价格" from the cursor, today's market row from the holdings' value.
        b.add("", "01", "1001", "xj", 9.0e6);
        fund.recalculate(all[all.size() / 2].row_id);
        record("recalculated", "-");

        // A value no whole number holds stops at its row; the rows before it stay saved.
        const Fund2Row bad = all[all.size() * 2 / 3];
        set_input(first.row_id, first.input - 98765.43);
        set_input(bad.row_id, 3.0e30);
        const std::string message = bad.dt.iso() + " " + bad.pycode + kOutOfRange;
        p.expect_message(message);
        EXPECT_THROW(fund.up_calc(first.row_id), Stopped);
        record("stopped", message);
        EXPECT_TRUE(p.all_used());

        const std::string name = "fund_ledger_golden_" + std::to_string(seed) + ".txt";
        if (const char* dir = std::getenv("DURAFIN_GOLDEN_DUMP")) {  // the whole printed ledgers, for review
            std::ofstream out(std::string(dir) + "/" + name);
            for (const std::string& line : printed_) out << line << "\n";
        }
        test::expect_lines(lines_, "fund", name);
    }

    FundLedger fund{*b.db, holdings, p, clock};
    std::vector<std::string> lines_, printed_;
};

TEST_F(FundLedgerGoldenTest, SmallLedger) { run(1, 300); }
TEST_F(FundLedgerGoldenTest, ThousandRows) { run(2, 1000); }
TEST_F(FundLedgerGoldenTest, ThreeThousandRows) { run(3, 3000); }

// Every message shown, in order, answering yes.
class RecordingPrompter : public Prompter {
public:
    void inform(const std::string& text) override { texts.push_back(text); }
    bool ask(const std::string& text) override {
        texts.push_back("? " + text);
        return true;
    }
    std::vector<std::string> texts;
};

// calc on a computed generated ledger whose open rows draw their investment types from a
// set covering every rule of the valuation (guarantees, commission tiers, fees) and the
// normalisations (upper case, no type, no B1, serial below 0), with a few rows that show
// their messages (price 0, undefined type). Recorded as the recalculation is, with the
// number of rows written and every message shown.
class ValuationGoldenTest : public FundLedgerGoldenTest {
protected:
    void add_types() {
        const std::vector<std::vector<std::pair<const char*, std::string>>> types = {
            {{"Xabc", "y"}},
            {{"Xabc", "a"}, {"C1", "1"}, {"E2", "1.5"}, {"C9", "1"}, {"E12", "0.5"}},
            {{"Xabc", "g"}, {"C5", "1"}, {"E9", "10"}, {"E10", "100"}},
            {{"Xabc", "h"}, {"C5", "1"}, {"E9", "8"}, {"E10", "50"}},
            {{"Xabc", "c"}, {"C2", "1"}, {"E3", "10"}, {"E4", "20"}},
            {{"Xabc", "k"},
             {"C2", "1"},
             {"E3", "10"},
             {"E4", "20"},
             {"C3", "1"},
             {"E5", "20"},
             {"E6", "10"},
             {"C8", "1"}},
            {{"Xabc", "t"},
             {"C2", "1"},
             {"E3", "6"},
             {"E4", "20"},
             {"C3", "1"},
             {"E5", "15"},
             {"E6", "10"},
             {"C4", "1"},
             {"E7", "25"},
             {"E8", "10"}},
            {{"Xabc", "m"},
             {"C5", "1"},
             {"E9", "5"},
             {"E10", "100"},
             {"C2", "1"},
             {"E3", "6"},
             {"E4", "20"},
             {"C1", "1"},
             {"E2", "0.8"}},
        };
        for (const auto& fields : types) test::add_row(*b.db, "tzlx", fields);
    }

    void set(std::int64_t row_id, const std::string& field, const tables::Cell& value) {
        SQLite::Statement st(b.db->sql(), "UPDATE fund2 SET \"" + field + "\" = ? WHERE rowid = ?");
        tables::Database::bind(st, 1, value);
        st.bind(2, row_id);
        st.exec();
    }

    // The open payments take their types from the set; now and then one is typed in upper
    // case, has none, has no B1 or a serial below 0, or cannot be valued.
    void draw_types(unsigned seed) {
        std::mt19937 rnd(seed);
        const char* codes[] = {"y", "a", "g", "h", "c", "k", "t", "m", "Y", "G", "C", "T"};
        int unvalued = 0;
        for (const Fund2Row& r : ledger()) {
            if (r.czxh != 0 || r.pycode == kMarketCode) continue;
            const unsigned u = rnd() % 100;
            std::string xabc = codes[rnd() % std::size(codes)];
            if (u < 3) xabc = "";
            if (u >= 3 && u < 5 && unvalued < 4) xabc = "q", ++unvalued;
            if (u >= 5 && u < 7 && unvalued < 4) set(r.row_id, "PRICE", 0.0), ++unvalued;
            if (u >= 7 && u < 12) set(r.row_id, "B1", std::string());
            if (u >= 12 && u < 15) set(r.row_id, "CZXH", std::int64_t{-1});
            set(r.row_id, "XABC", xabc);
        }
    }

    void value(const std::string& step) {
        RecordingPrompter shown;
        std::string result;
        try {
            result = std::to_string(calc(*b.db, shown));
        } catch (const NumberOutOfRange&) {
            result = "out of range";
        }
        record(step, result);
        for (const std::string& text : shown.texts) lines_.push_back("  message " + text);
    }

    void run_valuation(unsigned seed, int n) {
        generate(seed, n);
        fund.up_calc(ledger().front().row_id);
        add_types();
        b.db->command([&] { draw_types(seed); });
        value("valued");
        value("nothing-changed");

        // The last unit price moved: every open investment is valued again.
        const std::int64_t last = last_row_id(*b.db);
        set(last, "PRICE", fund.row(last)->price * 1.0731);
        value("price-moved");

        // Units no 32-bit whole number values stop the valuation at their row (a type valued
        // by its units); nothing is written.
        const std::vector<Fund2Row> all = ledger();
        for (size_t i = all.size() / 2; i < all.size(); ++i)
            if (all[i].czxh == 0 && all[i].input > 0 && all[i].price != 0 &&
                (all[i].xabc == "y" || all[i].xabc == "a")) {
                set(all[i].row_id, "UNIT", 3.0e9);
                break;
            }
        set(last, "PRICE", fund.row(last)->price * 0.97);
        value("out-of-range");

        test::expect_lines(lines_, "fund", "valuation_golden_" + std::to_string(seed) + ".txt");
    }
};

TEST_F(ValuationGoldenTest, SmallLedger) { run_valuation(4, 300); }
TEST_F(ValuationGoldenTest, ThreeThousandRows) { run_valuation(5, 3000); }

}  // namespace
}  // namespace durafin::fund
