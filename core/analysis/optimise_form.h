// The optimisation window's own logic, without widgets: the forecast boxes with their
// checks and labels, the correlation boxes, the three player rows and the computer's row in
// per mille, the account's current allocation by group, the optimisation with its
// suggestions, and the parameter files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/forecast.h"
#include "core/analysis/optimiser.h"
#include "core/common/prompter.h"
#include "core/tables/database.h"

namespace durafin::analysis {

inline constexpr const char* kOptimiseCaption = "投资组合优化和模拟";
inline constexpr const char* kParameterDialogTitle = "选择预测和参数文件";

// The account's open holdings summed by optimisation group.
struct CurrentAllocation {
    std::array<double, 4> sums{};
    float total = 0;  // T
    std::array<std::string, 4> names;
    std::array<std::string, 4> headers{"现金等", "证券1", "证券2", "其他"};
};
CurrentAllocation current_allocation(tables::Database& db);

// A row of four per-mille values, normalised so that their absolute values add up to 1000;
// nullopt when all four are zero.
std::optional<std::array<double, 4>> normalised(const std::array<double, 4>& row);

// What a game plays with: the forecast and the current ratios as the last optimisation read
// them, and the four allocations (players 1 to 3 as normalised, then the computer's).
struct GameSetup {
    Model model;
    std::array<double, 3> cur{};
    std::array<Allocation, 4> allocations{};  // player 1, player 2, player 3, computer
};

class OptimiseForm {
public:
    // Creation: the parameter file "default.prd" of `folder` (built-in defaults without
    // it; a faulty one shows its message and is not used), the correlations and the joint
    // table, the current allocation with player 1's row normalised from it.
    OptimiseForm(tables::Database& db, Prompter& prompter, std::filesystem::path folder);

    const Forecast& forecast() const { return forecast_; }
    std::string level_label(int group) const { return forecast_.level_label(group); }
    const std::vector<std::string>& b13_list() const { return b13_list_; }
    bool b13_enabled() const { return b13_enabled_; }
    const JointTable& table() const { return table_; }

    // Typed boxes. An expected price or deviation that leaves a deviation not below its
    // expected price shows kDeviationTooLarge and keeps the last accepted value (false).
    void set_ini(int group, int value);
    void set_e0(int value);
    bool set_e(int group, int value);
    bool set_d(int group, int value);
    // Both boxes of a group at once, checked on the new pair.
    bool set_expectation(int group, int e, int d);
    // Cost and margin texts; std::invalid_argument for a negative cost, a margin not above 0
    // or no number.
    void set_cost(int group, const std::string& text);
    void set_margin(int group, const std::string& text);
    // b12 or b23 changed: b13 offers its allowed values, the lowest chosen. b13 must be one
    // of them. std::invalid_argument otherwise.
    void set_b12(const std::string& text);
    void set_b23(const std::string& text);
    void set_b13(const std::string& text);

    // The player rows (0..2) as their boxes hold them; typed amounts until normalised.
    std::array<std::array<double, 4>, 3> players{{{0, 0, 400, 600}, {250, 250, 250, 250}, {0, 334, 333, 333}}};
    // "归一化": the row in whole per mille; an empty message and no change when all are 0.
    bool normalise(int player);

    // "电脑优化": the optimisation and its suggestions; kNoPositiveAllocation and false
    // when no allocation keeps every outcome's wealth positive.
    bool optimise();
    const std::optional<OptimiseResult>& result() const { return result_; }
    std::optional<std::array<int, 4>> computer() const;  // the result boxes
    const std::array<int, 4>& suggest() const { return suggest_; }
    const std::array<std::int64_t, 4>& amounts() const { return amounts_; }

    // "投资模拟": the three rows normalised, the optimisation; the game's set-up, or nullopt
    // when the optimisation found nothing.
    std::optional<GameSetup> prepare_game();
    // The set-up of the last optimisation with the player rows as they are now; nullopt
    // before an optimisation has found an allocation.
    std::optional<GameSetup> game_setup() const;

    const CurrentAllocation& current() const { return current_; }
    // The current allocation again (on showing, after the grouping window closed).
    void recompute_current();

    // "参数存盘" and "取出参数". A faulty file shows its message and changes nothing (false).
    void save(const std::filesystem::path& file) const;
    bool load(const std::filesystem::path& file);

private:
    void rebuild_table();
    void refill_b13();

    tables::Database& db_;
    Prompter& prompter_;
    Forecast forecast_;
    std::vector<std::string> b13_list_;
    bool b13_enabled_ = false;
    JointTable table_{};
    CurrentAllocation current_;
    std::optional<OptimiseResult> result_;
    std::optional<Model> model_;  // as the last optimisation read it
    std::array<double, 3> cur_{};
    std::array<int, 4> suggest_{};
    std::array<std::int64_t, 4> amounts_{};
};

}  // namespace durafin::analysis
