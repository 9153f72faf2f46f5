// The optimisation window (TForm_yh1): the forecast per group, the correlations on a
// triangle, the player rows in per mille, the computer's row with the suggested moves, and
// the commands: optimisation, the game, the grouping window and the parameter files. The
// logic is the core's OptimiseForm; this window shows it and turns each control into a call.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "app/analysis/game_window.h"
#include "app/analysis/grouping_window.h"
#include "core/analysis/optimise_form.h"
#include "core/shell/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace durafin::app {

class TForm_yh1 : public QWidget {
    Q_OBJECT
public:
    // Creation: the grouping window (its refresh), the random generator seeded from the
    // clock, "default.prd" of the installation, the current allocation, and the game window,
    // hidden.
    explicit TForm_yh1(shell::Session& session, QWidget* parent = nullptr);
    ~TForm_yh1() override;

    analysis::OptimiseForm& form() { return *form_; }
    TForm_devide* grouping_window() const { return grouping_; }
    TForm_yh2* game_window() const { return game_; }  // the one made at creation
    void set_random(std::unique_ptr<Random> random) { random_ = std::move(random); }
    QString box_text(const char* name) const;  // the text of a named box

    // The file dialogs of "参数存盘" and "取出参数"; an empty answer is a cancel.
    std::function<QString()> choose_save_file;
    std::function<QString()> choose_open_file;

public slots:
    void optimise();  // "电脑优化"
    // "投资模拟": the game window made at creation when it is not on screen, else a further
    // one; nullptr when the optimisation found nothing to play.
    TForm_yh2* simulate();
    void show_grouping();    // "分组操作"
    void save_parameters();  // "参数存盘"
    void load_parameters();  // "取出参数"
    void normalise(int player);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* build_forecast();
    QWidget* build_correlations();
    QWidget* build_players();
    QWidget* build_buttons();
    void show_form();
    void read_players();
    void note(const char* text);
    TForm_yh2* new_game_window();

    shell::Session& session_;
    std::unique_ptr<Random> random_;
    QPointer<TForm_devide> grouping_;
    QPointer<TForm_yh2> game_;
    std::unique_ptr<analysis::OptimiseForm> form_;
    std::array<QLabel*, 4> headers_{};
    std::array<QLabel*, 4> levels_{};
    std::array<QSpinBox*, 3> ini_{}, e_{}, d_{};
    QSpinBox* e0_ = nullptr;
    std::array<QComboBox*, 3> cost_{}, margin_{};
    std::array<QComboBox*, 3> corr_{};  // b12, b23, b13
    std::array<std::array<QLineEdit*, 4>, 3> players_{};
    std::array<QLineEdit*, 4> computer_{}, suggest_{}, amounts_{};
    QLineEdit* overdraft_ratio_ = nullptr;
    QLineEdit* overdraft_rate_ = nullptr;
    bool showing_ = false;       // the boxes are being filled from the form, not typed
    bool first_showing_ = true;  // the form has just read the holdings
};

}  // namespace durafin::app
