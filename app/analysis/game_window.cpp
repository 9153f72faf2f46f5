/*
 * Plays one game from the owner's set-up and reveals it turn by turn on the two charts. start()
 * asks the setup_ callback for a set-up and computes the whole GameResult at once with play_game.
 * It then paints turn 0 and starts timer_, whose every timeout runs next_turn(). Each tick raises
 * drawn_ by one and repaints from draw_game with the mode captured at start. stop(), reset() and
 * next_turn() share timer_, game_ and drawn_, and the ranking list is filled only when the last
 * turn has been drawn.
 */
#include "app/analysis/game_window.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "render/drawing_painter.h"

namespace durafin::app {

TForm_yh2::TForm_yh2(std::function<std::optional<analysis::GameSetup>()> setup, std::function<Random&()> random,
                     Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      setup_(std::move(setup)),
      random_(std::move(random)),
      prompter_(prompter) {
    setObjectName("TForm_yh2");
    set_help_topic(this, "yhmn");
    setWindowTitle(QString(analysis::kGameCaption) + "  (Durafin)");
    // timer_ must exist before reset() below, which stops it; reset() in turn needs the widgets
    // and drawing group that build() creates.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &TForm_yh2::next_turn);
    build();
    reset();
    setWindowState(Qt::WindowMaximized);
}

void TForm_yh2::build() {
    // The two charts above, the controls in a row of columns below them.
    auto* controls = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    // start() treats checked id 0 of end_ as "end after a turn count" and any other id as "end at
    // a target amount".
    QGroupBox* end_box = radio_box(this, " 游戏结束条件 ", {"较量回合次数 (10-1000)", "终级总金额(超过停止)"}, end_);
    end_box->setToolTip("请先选择结束具体值，再确定结束条件");
    controls->addWidget(end_box);
    turns_ = new QSpinBox;
    turns_->setObjectName("turns");
    turns_->setRange(analysis::kMinTurns, analysis::kMaxTurns);
    turns_->setSingleStep(10);
    turns_->setValue(100);
    controls->addWidget(turns_);
    target_ = new QComboBox;
    target_->setObjectName("target");
    for (const std::string& t : analysis::target_choices()) target_->addItem(QString::fromStdString(t));
    controls->addWidget(target_);
    row->addLayout(controls);
    controls = new QVBoxLayout;
    controls->addWidget(radio_box(this, " 绘图方式 ", {"对数绘图logy", "线性绘图 y"}, drawing_));
    // While no reveal is running, switching the drawing mode repaints empty backgrounds, which
    // also replaces a finished game's charts. A running reveal keeps the game_mode_ it started
    // with.
    connect(drawing_, &QButtonGroup::idClicked, this, [this] {
        if (!running()) paint(analysis::empty_game_charts(mode()));
    });
    auto* delay_row = new QHBoxLayout;
    delay_row->addWidget(new QLabel("延迟时间是"));
    delay_ = new QComboBox;
    delay_->setObjectName("delay");
    // Delays are in seconds; start() turns them into milliseconds, so "0.5" gives a 500 ms
    // interval, and "0" a zero interval that fires whenever the event loop is idle.
    for (const char* d : {"0", "0.1", "0.2", "0.5", "1", "1.5"}) delay_->addItem(d);
    delay_row->addWidget(delay_);
    delay_row->addWidget(new QLabel("秒 "));
    controls->addLayout(delay_row);
    row->addLayout(controls);
    controls = new QVBoxLayout;
    add_command(controls, "模拟开始", "start", this, &TForm_yh2::start);
    add_command(
        controls, "返回", "back", this,
        [this] {
            stop();
            close();
        },
        "重新设置参数");
    add_command(controls, "帮   助", "help", this, [this] { prompter_.inform(analysis::kGameHelp); });
    controls->addStretch();
    row->addLayout(controls);
    controls = new QVBoxLayout;
    controls->addWidget(new QLabel("排行版"));
    ranking_ = new QListWidget;
    ranking_->setObjectName("ranking");
    ranking_->setMaximumSize(160, 110);
    controls->addWidget(ranking_);
    controls->addStretch();
    row->addLayout(controls);
    row->addStretch();

    auto* charts = new QVBoxLayout;
    wealth_ = new QLabel;
    prices_ = new QLabel;
    for (QLabel* l : {wealth_, prices_}) {
        l->setFixedSize(analysis::kGameChartWidth, analysis::kGameChartHeight);
        charts->addWidget(l);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(charts);
    layout->addLayout(row);
    layout->addStretch();
}

analysis::GameDrawing TForm_yh2::mode() const {
    // Id 1 draws linearly; any other id, including -1 when nothing is checked, draws
    // logarithmically.
    return drawing_->checkedId() == 1 ? analysis::GameDrawing::Linear : analysis::GameDrawing::Log;
}

bool TForm_yh2::running() const { return timer_->isActive(); }

QStringList TForm_yh2::ranking() const {
    QStringList out;
    for (int i = 0; i < ranking_->count(); ++i) out << ranking_->item(i)->text();
    return out;
}

void TForm_yh2::start() {
    // The old reveal is stopped and the ranking cleared before the set-up is asked for. If setup_
    // yields nothing, game_, drawn_ and the charts are left as they were.
    stop();
    ranking_->clear();
    run_command(prompter_, [&] {
        const std::optional<analysis::GameSetup> setup = setup_();
        if (!setup) return;
        // The mode is captured once so the whole reveal uses one drawing, whatever the radio
        // buttons do later.
        game_mode_ = mode();
        const bool by_turns = end_->checkedId() == 0;
        // The end value is the spin box count for a turn end, or else the target text parsed as a
        // double; a non-numeric text parses as 0.
        game_ = analysis::play_game(*setup, random_(), by_turns ? analysis::GameEnd::Turns : analysis::GameEnd::Target,
                                    by_turns ? turns_->value() : target_->currentText().toDouble());
        drawn_ = 0;
        // Turn 0 is painted at once, so the first timer tick shows turn 1.
        paint(analysis::draw_game(*game_, game_mode_, 0));
        timer_->start(static_cast<int>(delay_->currentText().toDouble() * 1000));
    });
}

void TForm_yh2::stop() { timer_->stop(); }

void TForm_yh2::reset() {
    stop();
    ranking_->clear();
    game_.reset();
    drawn_ = 0;
    paint(analysis::empty_game_charts(mode()));
}

void TForm_yh2::next_turn() {
    // A tick with no game or with every turn already drawn only stops the timer.
    if (!game_ || drawn_ >= game_->turns) {
        stop();
        return;
    }
    ++drawn_;
    const analysis::GameCharts charts = analysis::draw_game(*game_, game_mode_, drawn_);
    paint(charts);
    // A chart message stops the reveal at this turn before it is shown. The ranking then stays
    // empty unless this was also the last turn.
    if (charts.message) {
        stop();
        prompter_.inform(*charts.message);
    }
    // The ranking is only listed once the final turn is drawn. Stopping early with "返回" or through
    // a message leaves it empty.
    if (drawn_ == game_->turns) {
        stop();
        for (const std::string& r : game_->ranking) ranking_->addItem(QString::fromStdString(r));
    }
}

void TForm_yh2::paint(const analysis::GameCharts& charts) {
    // The images are kept as members so wealth_picture() and price_picture() return exactly what
    // the labels show.
    wealth_image_ = render::image(charts.wealth, analysis::kGameChartWidth, analysis::kGameChartHeight);
    price_image_ = render::image(charts.prices, analysis::kGameChartWidth, analysis::kGameChartHeight);
    wealth_->setPixmap(QPixmap::fromImage(wealth_image_));
    prices_->setPixmap(QPixmap::fromImage(price_image_));
}

}  // namespace durafin::app
