// The game result window (TForm_yh2): the end condition, the drawing mode and the delay,
// "模拟开始" playing one game with the owner's set-up and drawing it turn by turn on a timer
// (the window stays responsive; "返回" stops it), and the ranking.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/analysis/game.h"
#include "core/analysis/game_chart.h"
#include "core/common/prompter.h"
#include "core/common/random.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTimer;

namespace durafin::app {

class TForm_yh2 : public QWidget {
    Q_OBJECT
public:
    // `setup` gives the optimisation's set-up at each start; `random` the owner's generator
    // (which the owner may replace).
    TForm_yh2(std::function<std::optional<analysis::GameSetup>()> setup, std::function<Random&()> random,
              Prompter& prompter, QWidget* parent = nullptr);

    const std::optional<analysis::GameResult>& game() const { return game_; }
    int drawn_turn() const { return drawn_; }
    bool running() const;
    QStringList ranking() const;
    const QImage& wealth_picture() const { return wealth_image_; }
    const QImage& price_picture() const { return price_image_; }

public slots:
    void start();  // "模拟开始"
    void stop();   // the game's drawing ends where it is
    void reset();  // as created: no game, no ranking, both backgrounds for the chosen drawing

private:
    void build();
    void next_turn();
    void paint(const analysis::GameCharts& charts);
    analysis::GameDrawing mode() const;

    std::function<std::optional<analysis::GameSetup>()> setup_;
    std::function<Random&()> random_;
    Prompter& prompter_;
    QButtonGroup* end_ = nullptr;
    QButtonGroup* drawing_ = nullptr;
    QSpinBox* turns_ = nullptr;
    QComboBox* target_ = nullptr;
    QComboBox* delay_ = nullptr;
    QListWidget* ranking_ = nullptr;
    QLabel* wealth_ = nullptr;
    QLabel* prices_ = nullptr;
    QTimer* timer_ = nullptr;
    QImage wealth_image_, price_image_;
    std::optional<analysis::GameResult> game_;
    analysis::GameDrawing game_mode_ = analysis::GameDrawing::Log;
    int drawn_ = 0;
};

}  // namespace durafin::app
