/*
 * Keeps the forecast's parameters as a 25-line text file and turns them into a model for
 * computation. read_parameter_file reads the lines, Forecast::from_lines checks and parses them
 * and runs model_of to validate them, and Forecast::lines writes them back in the same layout.
 * model_of turns percentages into fractions and margins into leverage. It maps the three
 * correlations to a coin case, whose 64 equally likely draws give the joint probability table of
 * the three groups' levels.
 */
#include "core/analysis/forecast.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "core/common/numbers.h"
#include "core/common/text.h"

namespace durafin::analysis {

namespace {

constexpr int kFileLines = 25;

// Each group's level is the sum of two terms; a term is a coin a..f or an inverted coin
// (written with '). Each row: b12, b23, b13, groups 1..3, the number of distinct coins.
const std::vector<CoinCase> kCases = {
    {1, 1, 1, {"a+b", "a+b", "a+b"}, 2},          {1, 0.5, 0.5, {"a+b", "a+b", "b+c"}, 3},
    {1, 0, 0, {"a+b", "a+b", "c+d"}, 4},          {1, -0.5, -0.5, {"a+b", "a+b", "b'+c"}, 3},
    {1, -1, -1, {"a+b", "a+b", "a'+b'"}, 2},      {0.5, 1, 0.5, {"a+b", "b+c", "b+c"}, 3},
    {0.5, 0.5, 1, {"a+b", "a+c", "a+b"}, 3},      {0.5, 0.5, 0.5, {"a+b", "b+c", "b+d"}, 4},
    {0.5, 0.5, 0, {"a+b", "b+c", "c+d"}, 4},      {0.5, 0, 0.5, {"a+b", "a+c", "b+d"}, 4},
    {0.5, 0, 0, {"a+b", "b+c", "d+e"}, 5},        {0.5, 0, -0.5, {"a+b", "a+c", "b'+d"}, 4},
    {0.5, -0.5, 0, {"a+b", "b+c", "c'+d"}, 4},    {0.5, -0.5, -0.5, {"a+b", "b+c", "b'+d"}, 4},
    {0.5, -0.5, -1, {"a+b", "a+c", "a'+b'"}, 3},  {0.5, -1, -0.5, {"a+b", "b+c", "b'+c'"}, 3},
    {0, 1, 0, {"a+b", "c+d", "c+d"}, 4},          {0, 0.5, 0.5, {"a+b", "c+d", "b+d"}, 4},
    {0, 0.5, 0, {"a+b", "c+d", "d+e"}, 5},        {0, 0.5, -0.5, {"a+b", "c+d", "b'+d"}, 4},
    {0, 0, 1, {"a+b", "c+d", "a+b"}, 4},          {0, 0, 0.5, {"a+b", "c+d", "b+e"}, 5},
    {0, 0, 0, {"a+b", "c+d", "e+f"}, 6},          {0, 0, -0.5, {"a+b", "c+d", "b'+e"}, 5},
    {0, 0, -1, {"a+b", "c+d", "a'+b'"}, 4},       {0, -0.5, 0.5, {"a+b", "c+d", "b+d'"}, 4},
    {0, -0.5, 0, {"a+b", "c+d", "d'+e"}, 5},      {0, -0.5, -0.5, {"a+b", "c+d", "b'+d'"}, 4},
    {0, -1, 0, {"a+b", "c'+d'", "c+d"}, 4},       {-0.5, 1, -0.5, {"a+b", "b'+c", "b'+c"}, 3},
    {-0.5, 0.5, 0, {"a+b", "b'+c", "c+d"}, 4},    {-0.5, 0.5, -0.5, {"a+b", "a'+c", "b'+c"}, 3},
    {-0.5, 0.5, -1, {"a+b", "a'+c", "a'+b'"}, 3}, {-0.5, 0, 0.5, {"a+b", "a'+c", "b+d"}, 4},
    {-0.5, 0, 0, {"a+b", "b'+c", "d+e"}, 5},      {-0.5, 0, -0.5, {"a+b", "a'+c", "b'+d"}, 4},
    {-0.5, -0.5, 1, {"a+b", "a'+c", "a+b"}, 3},   {-0.5, -0.5, 0.5, {"a+b", "b'+c", "b+d"}, 4},
    {-0.5, -0.5, 0, {"a+b", "b'+c", "c'+d"}, 4},  {-0.5, -1, 0.5, {"a+b", "b'+c", "b+c'"}, 3},
    {-1, 1, -1, {"a+b", "a'+b'", "a'+b'"}, 2},    {-1, 0.5, -0.5, {"a+b", "a'+b'", "b'+c"}, 3},
    {-1, 0, 0, {"a+b", "a'+b'", "c+d"}, 4},       {-1, -0.5, 0.5, {"a+b", "a'+b'", "b+c"}, 3},
    {-1, -1, 1, {"a+b", "a'+b'", "a+b"}, 2},
};

// One group's level: the sum of its terms, each a coin or an inverted coin.
int level_of(const char* terms, const std::array<bool, 6>& coins) {
    int level = 0;
    for (const char* t = terms; *t != '\0'; ++t) {
        // Only the letters a..f count; '+' and the prime mark are skipped here, and the prime is
        // read as the character after a letter. For "b'+c" with b and c both up, b' gives 0 and c
        // gives 1, so the level is 1.
        if (*t < 'a' || *t > 'f') continue;
        bool coin = coins[static_cast<size_t>(*t - 'a')];
        if (t[1] == '\'') coin = !coin;
        level += coin ? 1 : 0;
    }
    return level;
}

// A whole number line ("115", "-3"); nullopt for anything else.
std::optional<int> whole_number(const std::string& line) {
    const std::string t = trim(line);
    int v = 0;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, v);
    // The whole trimmed text must be consumed, so "12a" and "1.5" give nullopt. "+5" does too,
    // since from_chars takes no leading plus.
    if (t.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// Only std::invalid_argument from parse_number counts as not a number; any other exception passes
// through.
bool is_number(const std::string& text) {
    try {
        parse_number(text);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

}  // namespace

std::string bad_parameter_file(const std::string& name) {
    return "参数文件" + name + "不能读取或格式不对，参数未改变。";
}

const std::vector<double>& correlation_values() {
    static const std::vector<double> v{-1, -0.5, 0, 0.5, 1};
    return v;
}

std::vector<std::string> b13_choices(double b12, double b23) {
    std::vector<std::string> out;
    // The allowed b13 values run from |b12+b23|-1 up to 1-|b12-b23| in steps of 0.5. For b12=b23=0
    // that is -1 to 1, five choices, and for b12=1, b23=0.5 it is only 0.5. Halves add exactly in
    // binary, so the loop reaches hi without drift.
    const double hi = 1 - std::fabs(b12 - b23);
    for (double v = std::fabs(b12 + b23) - 1; v <= hi; v += 0.5) out.push_back(general_format(v));
    return out;
}

std::optional<double> correlation_value(const std::string& text) {
    double v = 0;
    try {
        v = parse_number(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    // The comparison is exact: "0.50" is accepted as 0.5, but "0.3" is not.
    for (double allowed : correlation_values())
        if (v == allowed) return v;
    return std::nullopt;
}

const std::vector<CoinCase>& coin_cases() { return kCases; }

const CoinCase* find_coin_case(double b12, double b23, double b13) {
    // A triple not in the table gives nullptr, which model_of turns into an error.
    for (const CoinCase& c : kCases)
        if (c.b12 == b12 && c.b23 == b23 && c.b13 == b13) return &c;
    return nullptr;
}

std::array<int, 3> levels_of(const CoinCase& c, const std::array<bool, 6>& coins) {
    // Each level is 0, 1 or 2, since every group has two terms.
    return {level_of(c.groups[0], coins), level_of(c.groups[1], coins), level_of(c.groups[2], coins)};
}

JointTable joint_table(const CoinCase& c) {
    // Every draw of the six coins is equally likely; coins a case does not use only split
    // its draws evenly, so the sum over 64 draws is the table of the case.
    JointTable p{};
    for (int draw = 0; draw < 64; ++draw) {
        std::array<bool, 6> coins{};
        for (size_t i = 0; i < 6; ++i) coins[i] = ((draw >> i) & 1) != 0;
        const auto lv = levels_of(c, coins);
        // For case {0, 0, 0}, whose groups use six separate coins, each level is 0, 1 or 2 with
        // chance 1/4, 1/2 and 1/4, so p[1][1][1] comes to 1/8.
        p[static_cast<size_t>(lv[0])][static_cast<size_t>(lv[1])][static_cast<size_t>(lv[2])] += 1.0 / 64;
    }
    return p;
}

std::string Forecast::level_label(int group) const {
    // Group 0 shows e0 three times. Group k shows e-d/e/e+d from its own values, so e=10 and d=4
    // give "6/10/14".
    if (group == 0) {
        const std::string t = std::to_string(e0);
        return t + "/" + t + "/" + t;
    }
    const size_t k = static_cast<size_t>(group - 1);
    return std::to_string(e[k] - d[k]) + "/" + std::to_string(e[k]) + "/" + std::to_string(e[k] + d[k]);
}

std::optional<int> Forecast::deviation_fault() const {
    for (size_t k = 0; k < 3; ++k)
        if (d[k] >= e[k]) return static_cast<int>(k) + 1;
    return std::nullopt;
}

std::vector<std::string> Forecast::lines() const {
    // Layout: "100", then ini (three lines), e0, e (three), "0", d (three), "0", cost (three),
    // "100", margin (three), b12, b23, b13, overdraft ratio and overdraft rate. from_lines reads
    // back everything but the four fixed lines.
    std::vector<std::string> out{"100"};
    for (int v : ini) out.push_back(std::to_string(v));
    out.push_back(std::to_string(e0));
    for (int v : e) out.push_back(std::to_string(v));
    out.push_back("0");
    for (int v : d) out.push_back(std::to_string(v));
    out.push_back("0");
    for (const auto& t : cost) out.push_back(t);
    out.push_back("100");
    for (const auto& t : margin) out.push_back(t);
    out.insert(out.end(), {b12, b23, b13, overdraft_ratio, overdraft_rate});
    return out;
}

Forecast Forecast::from_lines(const std::vector<std::string>& lines) {
    if (lines.size() != kFileLines) throw FileFault("行数不对");
    // The lines are numbered from 1 as in the file layout, hence line - 1.
    auto whole = [&lines](size_t line) {
        auto v = whole_number(lines[line - 1]);
        if (!v) throw FileFault("不是整数");
        return *v;
    };
    auto text = [&lines](size_t line) { return trim(lines[line - 1]); };
    Forecast f;
    for (size_t k = 0; k < 3; ++k) {
        f.ini[k] = whole(2 + k);
        f.e[k] = whole(6 + k);
        f.d[k] = whole(10 + k);
        f.cost[k] = text(14 + k);
        f.margin[k] = text(18 + k);
    }
    f.e0 = whole(5);
    f.b12 = text(21), f.b23 = text(22), f.b13 = text(23);
    f.overdraft_ratio = text(24), f.overdraft_rate = text(25);
    // The overdraft values stay as text but must parse as numbers.
    if (!is_number(f.overdraft_ratio) || !is_number(f.overdraft_rate)) throw FileFault("透支不是数");
    try {
        // model_of runs here only to validate costs, margins and correlations, and its errors
        // become FileFault.
        model_of(f);
    } catch (const std::invalid_argument& e) {
        throw FileFault(e.what());
    }
    // The deviation check comes last, so DeviationFault means a file that is otherwise well
    // formed.
    if (f.deviation_fault()) throw DeviationFault();
    return f;
}

Forecast read_parameter_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileFault("不能读取");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // At most 26 lines are kept, which is enough for from_lines to reject the count.
        if (lines.size() > kFileLines) break;  // too long already; no need to read it all
        // CRLF files read the same as LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) throw FileFault("不能读取");
    return Forecast::from_lines(lines);
}

void write_parameter_file(const std::filesystem::path& path, const Forecast& f) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& l : f.lines()) out << l << "\r\n";
    // Closing first lets the check catch a failed open as well as a failed flush.
    out.close();
    if (!out) throw std::runtime_error("无法写入参数文件" + path.string());
}

double cost_percent(const std::string& text) {
    const double v = parse_number(text);
    // A zero cost is allowed; only negatives are refused.
    if (v < 0) throw std::invalid_argument("交易成本不得为负: " + text);
    return v;
}

double margin_percent(const std::string& text) {
    const double v = parse_number(text);
    // Must be positive because model_of divides by it: a margin of 50 gives leverage 2.
    if (v <= 0) throw std::invalid_argument("保证金比例应大于0: " + text);
    return v;
}

Model model_of(const Forecast& f) {
    Model m;
    // Percent figures become fractions: e0 = 115 gives 1.15.
    m.e0 = f.e0 / 100.0;
    for (size_t k = 0; k < 3; ++k) {
        m.ini[k] = f.ini[k] / 100.0;
        m.e[k] = f.e[k] / 100.0;
        m.d[k] = f.d[k] / 100.0;
        m.lev[k] = 100 / margin_percent(f.margin[k]);
        m.c[k] = cost_percent(f.cost[k]) / 100;
    }
    const auto b12 = correlation_value(f.b12), b23 = correlation_value(f.b23), b13 = correlation_value(f.b13);
    // The combination is looked up only when all three texts are allowed values; otherwise the
    // error below follows.
    if (b12 && b23 && b13) m.coin_case = find_coin_case(*b12, *b23, *b13);
    if (!m.coin_case) throw std::invalid_argument("相关系数不是允许的组合: " + f.b12 + "," + f.b23 + "," + f.b13);
    m.p = joint_table(*m.coin_case);
    return m;
}

}  // namespace durafin::analysis
