// The probability forecast of the optimisation: per risky group an initial price, an
// expected price with an up/down deviation, a trading cost and a margin; three correlations
// between the groups, which pick one of 45 coin assignments giving the joint table of the
// 27 outcomes; and the parameter file ("prd") that keeps a forecast.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace durafin::analysis {

inline constexpr const char* kDeviationTooLarge = "上下偏差不得超过未来期望!";
inline constexpr const char* kDefaultParameterFile = "default.prd";

// "参数文件" + name + "不能读取或格式不对，参数未改变。"
std::string bad_parameter_file(const std::string& name);

// The correlations a box offers for b12 and b23.
const std::vector<double>& correlation_values();
// The values b13 may take for b12 and b23, lowest first, as the box lists them: from
// |b12 + b23| - 1 up to 1 - |b12 - b23| in steps of 0.5.
std::vector<std::string> b13_choices(double b12, double b23);
// A correlation box's text as its value; nullopt when it is not one of -1, -0.5, 0, 0.5, 1.
std::optional<double> correlation_value(const std::string& text);

// How each group's level (0 low, 1 middle, 2 high) is made of two of the six fair coins
// a..f, some of them inverted.
struct CoinCase {
    double b12 = 0, b23 = 0, b13 = 0;
    std::array<const char*, 3> groups{};  // e.g. "a+b", "b'+c"
    int coins = 0;                        // distinct coins used
};
// The 45 allowed combinations of the three correlations.
const std::vector<CoinCase>& coin_cases();
// The case of three correlations; nullptr when the combination is not allowed.
const CoinCase* find_coin_case(double b12, double b23, double b13);
// The three levels of a case for one draw of the six coins (a = coins[0] .. f = coins[5]).
std::array<int, 3> levels_of(const CoinCase& c, const std::array<bool, 6>& coins);

// p[i][j][l]: the probability that groups 1, 2, 3 reach levels i, j, l.
using JointTable = std::array<std::array<std::array<double, 3>, 3>, 3>;
JointTable joint_table(const CoinCase& c);

// The forecast as the window's boxes hold it: whole percents, the cost, margin and
// correlation texts as typed or chosen.
struct Forecast {
    std::array<int, 3> ini{100, 100, 100};
    int e0 = 100;
    std::array<int, 3> e{115, 117, 116};
    std::array<int, 3> d{20, 57, 58};
    std::array<std::string, 3> cost{"0", "0", "0"};
    std::array<std::string, 3> margin{"100", "100", "100"};
    std::string b12 = "0.5", b23 = "0.5", b13 = "0.5";
    std::string overdraft_ratio = "0", overdraft_rate = "0";

    // "low/middle/high" of a group 1..3, and e0 three times for group 0.
    std::string level_label(int group) const;
    // The first group whose deviation is not below its expected price, or nullopt.
    std::optional<int> deviation_fault() const;

    // The 25 lines of the parameter file.
    std::vector<std::string> lines() const;
    // A forecast from the lines of a parameter file, checked whole: 25 lines, whole numbers
    // where they are expected, costs >= 0, margins > 0, correlations of an allowed case,
    // every deviation below its expected price. Throws FileFault or DeviationFault.
    static Forecast from_lines(const std::vector<std::string>& lines);
};

struct FileFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct DeviationFault : std::runtime_error {
    DeviationFault() : std::runtime_error(kDeviationTooLarge) {}
};

// Reads a parameter file; the same faults as from_lines, FileFault when it cannot be read.
Forecast read_parameter_file(const std::filesystem::path& path);
// Writes a parameter file; throws std::runtime_error naming the file when it cannot.
void write_parameter_file(const std::filesystem::path& path, const Forecast& f);

// The forecast in the model's units, as the optimisation reads it from the boxes.
struct Model {
    double e0 = 1;
    std::array<double, 3> ini{}, e{}, d{}, lev{}, c{};
    const CoinCase* coin_case = nullptr;
    JointTable p{};
    // The price of group k (0..2) at a level.
    double price(int k, int level) const { return e[k] + d[k] * (level - 1); }
};
// Throws std::invalid_argument when a cost or margin text is no valid number or the
// correlations are no allowed case.
Model model_of(const Forecast& f);
// A cost box's value in percent (>= 0) and a margin box's (> 0); std::invalid_argument otherwise.
double cost_percent(const std::string& text);
double margin_percent(const std::string& text);

}  // namespace durafin::analysis
