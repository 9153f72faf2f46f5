/*
 * Edits an analysis::OptimiseForm through a forecast grid, a triangle of correlation boxes, the
 * players' bets and three read-only output rows. Each widget handler writes its one value into
 * form_. show_form() copies the form's whole state back into every widget, setting showing_ so
 * that the signals fired by those writes are not sent back into form_. The window owns the
 * grouping window, a clock-seeded generator and a first game window. Each game window fetches its
 * set-up from form_ and its generator through callbacks, at every start. The commands read the
 * players' boxes into form_ first, then let form_ act, then redisplay.
 */
#include "app/analysis/optimise_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>
#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "core/common/numbers.h"
#include "core/common/random.h"

namespace durafin::app {

namespace {

constexpr const char* kTitleNote =
    "这里把所有资产简化为四组,每一组同涨同跌。可通过分组操作按钮改变分组; 再根据主观预测改变期望，偏差，和相关系数。"
    "电脑可据此提供优化比例。进入'投资模拟'界面可以观察业绩比较。几个人玩游戏可以选择多个玩家。";
constexpr const char* kCorrelationNote =
    "可以通过下拉改变相关系数。两证券同涨同跌为1，不相关为0，完全相反为-1; 改上面两个后，下面一个可能变化。"
    "同时投资不相关，特别是反相关品种可以降低风险并提高累积收益。这里假设证券0和其他证券不相关.";
constexpr const char* kDeviationNote =
    "假设每一类证券价格有三种可能：低，中，高；中就是期望或平均值，偏差=高－中＝中－低(不是均方误差).";
constexpr const char* kMarginNote =
    "股票,国债等在不透支时为1或100％，透支一倍则保证金为50％。期货通常在3％到10％之间。'1/保证金比例'便是盈亏放大倍数。";
constexpr const char* kCostNote = "交易成本包括手续费和为使交易成交而让出的价差，以保证金的百分比表示。";
constexpr const char* kTip =
    "本模块帮助您在预测不确定时决定各类投资的比例。对预测完全准确的人和预测毫无价值的人，它都没有用处；"
    "在模拟游戏中获胜的人，也是风险投资中的胜者。";
constexpr const char* kPlayersHint = "在此输入投资额，电脑自动将其转换成比例关系，三种证券及剩余现金比例和为1。";
constexpr const char* kFirstColumnHint = "游戏开始时，玩家与电脑的现金数一样。游戏结束时，谁的现金数越多则为胜者。";
constexpr const char* kNormaliseHint = "除以四个数之和，使四个比例之和为1";
// These hints go to corr_[0..2] in order, that is b12, b23, b13.
const char* const kCorrelationHints[] = {"证券1与证券2之间的相关系数(先改上两个，后改下一个)",
                                         "证券2与证券3之间的相关系数(先改上两个，后改下一个)",
                                         "证券1与证券3之间的相关系数(先改上两个，后改下一个)"};
// Cost percentages offered for securities 1–3; the boxes are editable, so other values can be
// typed.
const char* const kCosts[] = {"0", "0.1", "0.25", "0.5", "0.75", "1", "2", "3", "5"};
// Margin percentages from 100 (no overdraft) down to 1. The form receives whatever text is chosen
// or typed.
const char* const kMargins[] = {"100", "90", "80", "70", "60", "50", "40",  "30", "25",  "20", "15",  "10",
                                "9",   "8",  "7",  "6",  "5",  "4",  "3.5", "3",  "2.5", "2",  "1.5", "1"};

// The white triangle joining the three groups' circles, with the correlation boxes on its
// sides: b12 on the left, b23 below, b13 on the right.
class Triangle : public QWidget {
public:
    // The fixed size keeps the correlation boxes, placed at absolute points in build_correlations,
    // on the triangle's sides.
    explicit Triangle(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(240, 172); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The form's points (646, 77), (569, 172), (723, 172), moved into this widget.
        const QPoint p[3] = {{120, 37}, {43, 132}, {197, 132}};
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.drawPolygon(p, 3);
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(QColor(0, 128, 128));
            // Each circle has radius 14 around a corner, and the label is centred in the 28×28
            // square that bounds it.
            painter.drawEllipse(p[i], 14, 14);
            painter.setPen(Qt::white);
            painter.drawText(QRect(p[i].x() - 14, p[i].y() - 14, 28, 28), Qt::AlignCenter, QString("证%1").arg(i + 1));
            // The pen goes back to black so the next circle gets a black outline.
            painter.setPen(Qt::black);
        }
    }
};

QLineEdit* box(const QString& name, bool read_only = false) { return figure_box(name, 90, read_only); }

QSpinBox* percent_box(const QString& name) {
    auto* b = new QSpinBox;
    b->setObjectName(name);
    // A wide range, from -100000 to 100000, so any percentage the form holds can be shown without
    // clamping.
    b->setRange(-100000, 100000);
    b->setMaximumWidth(90);
    return b;
}

QComboBox* choice_box(const QString& name, const std::vector<const char*>& items) {
    auto* b = new QComboBox;
    b->setObjectName(name);
    // Editable, so values outside the list can be typed; every text change goes to form_ as a
    // string.
    b->setEditable(true);
    for (const char* i : items) b->addItem(i);
    b->setMaximumWidth(90);
    return b;
}

}  // namespace

TForm_yh1::TForm_yh1(shell::Session& session, QWidget* parent) : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TForm_yh1");
    set_help_topic(this, "yhmn");
    setWindowTitle(analysis::kOptimiseCaption);
    // Deletion on close also destroys the children created with this parent: the grouping window
    // and the game windows.
    setAttribute(Qt::WA_DeleteOnClose);
    grouping_ = new TForm_devide(session, this);
    connect(grouping_, &TForm_devide::closed, this, [this] {
        // Closing the grouping window may have changed the groups, so the current allocation is
        // recomputed and redisplayed.
        run_command(session_.prompter(), [&] { form_->recompute_current(); });
        show_form();
    });
    // The generator is seeded from the session clock, so each window gets a new sequence.
    random_ = std::make_unique<SeededRandom>(clock_seed(session.clock().now()));
    form_ = std::make_unique<analysis::OptimiseForm>(session.db(), session.prompter(), session.installation_dir());
    // The file choosers are callable members so they can be replaced. Saving suggests
    // "./default.prd", and both dialogs filter on *.prd.
    choose_save_file = [this] {
        return QFileDialog::getSaveFileName(this, "参数存盘", "./default.prd", "prd (*.prd)");
    };
    choose_open_file = [this] {
        return QFileDialog::getOpenFileName(this, analysis::kParameterDialogTitle, ".", "prd (*.prd)");
    };
    build();
    // show_form() needs every widget that build() creates, so it runs after it.
    show_form();
    resize(800, 600);
    // The first game window is created hidden; simulate() reuses it while it is not on screen.
    game_ = new_game_window();
}

TForm_yh1::~TForm_yh1() = default;

TForm_yh2* TForm_yh1::new_game_window() {
    // Both callbacks read form_ and random_ at each call, so every start uses the current form and
    // whatever generator random_ holds then.
    return new TForm_yh2([this] { return form_->game_setup(); }, [this]() -> Random& { return *random_; },
                         session_.prompter(), this);
}

void TForm_yh1::note(const char* t) { session_.prompter().inform(t); }

void TForm_yh1::build() {
    auto* title = new QHBoxLayout;
    auto* caption = new QLabel(analysis::kOptimiseCaption);
    QFont f = caption->font();
    f.setPointSize(14);
    caption->setFont(f);
    title->addWidget(caption);
    auto* title_note = new QPushButton("说明");
    title_note->setObjectName("note_title");
    connect(title_note, &QPushButton::clicked, this, [this] { note(kTitleNote); });
    title->addWidget(title_note);
    auto* tip = new QGroupBox("提示");
    auto* tip_layout = new QVBoxLayout(tip);
    auto* tip_text = new QLabel(kTip);
    tip_text->setWordWrap(true);
    tip_layout->addWidget(tip_text);
    title->addWidget(tip, 1);

    auto* upper = new QHBoxLayout;
    upper->addWidget(build_forecast(), 1);
    upper->addWidget(build_correlations());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addLayout(upper);
    layout->addWidget(build_players());
    layout->addWidget(build_buttons());
}

QWidget* TForm_yh1::build_forecast() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    // Grid column 0 holds the row captions, columns 1–4 securities 0–3, and column 5 the "说明"
    // buttons.
    const char* names[] = {"证券0", "证券1", "证券2", "证券3"};
    for (int k = 0; k < 4; ++k) {
        g->addWidget(new QLabel(names[k]), 0, k + 1);
        headers_[static_cast<size_t>(k)] = new QLabel;
        headers_[static_cast<size_t>(k)]->setObjectName(QString("header%1").arg(k));
        headers_[static_cast<size_t>(k)]->setToolTip(k == 0 ? kFirstColumnHint : "");
        g->addWidget(headers_[static_cast<size_t>(k)], 1, k + 1);
    }
    // row is shared by reference with the helper lambdas; each grid row calls label(), adds its
    // cells, then increments it.
    int row = 2;
    auto label = [&](const char* caption, const char* note_text = nullptr) {
        g->addWidget(new QLabel(caption), row, 0);
        if (note_text) {
            auto* b = new QPushButton("说明");
            b->setMaximumWidth(50);
            // note_text is captured as a pointer, which holds only because every caller passes a
            // string constant of static lifetime.
            connect(b, &QPushButton::clicked, this, [this, note_text] { note(note_text); });
            g->addWidget(b, row, 5);
        }
    };
    // Security 0 has fixed, disabled cells in column 1 for the initial price, deviation, cost and
    // margin.
    auto fixed = [&](const char* value) {
        auto* b = box("", true);
        b->setText(value);
        b->setEnabled(false);
        g->addWidget(b, row, 1);
    };
    label("假定初始价(%)");
    fixed("100");
    for (int k = 0; k < 3; ++k)
        g->addWidget(ini_[static_cast<size_t>(k)] = percent_box(QString("ini%1").arg(k + 1)), row, k + 2);
    ++row;
    label("预测期望价(%)");
    // The expected price is the only row where security 0 takes input.
    g->addWidget(e0_ = percent_box("e0"), row, 1);
    for (int k = 0; k < 3; ++k)
        g->addWidget(e_[static_cast<size_t>(k)] = percent_box(QString("e%1").arg(k + 1)), row, k + 2);
    ++row;
    label("上下偏差(%)", kDeviationNote);
    fixed("0");
    for (int k = 0; k < 3; ++k)
        g->addWidget(d_[static_cast<size_t>(k)] = percent_box(QString("d%1").arg(k + 1)), row, k + 2);
    ++row;
    label("(低/中/高)%");
    for (int k = 0; k < 4; ++k) {
        levels_[static_cast<size_t>(k)] = new QLabel;
        levels_[static_cast<size_t>(k)]->setObjectName(QString("levels%1").arg(k));
        g->addWidget(levels_[static_cast<size_t>(k)], row, k + 1);
    }
    ++row;
    label("价格发生概率:");
    g->addWidget(new QLabel("0/1/0"), row, 1);
    for (int k = 0; k < 3; ++k) g->addWidget(new QLabel("0.25/0.5/0.25"), row, k + 2);
    ++row;
    label("交易成本%", kCostNote);
    fixed("0");
    for (int k = 0; k < 3; ++k)
        g->addWidget(cost_[static_cast<size_t>(k)] =
                         choice_box(QString("cost%1").arg(k + 1), {std::begin(kCosts), std::end(kCosts)}),
                     row, k + 2);
    ++row;
    label("保证金比例%", kMarginNote);
    fixed("100");
    for (int k = 0; k < 3; ++k)
        g->addWidget(margin_[static_cast<size_t>(k)] =
                         choice_box(QString("margin%1").arg(k + 1), {std::begin(kMargins), std::end(kMargins)}),
                     row, k + 2);
    ++row;
    label("透支比例(%)");
    // The overdraft boxes are read-only; show_form() fills them from the forecast.
    g->addWidget(overdraft_ratio_ = box("overdraft_ratio", true), row, 1);
    g->addWidget(new QLabel("透支利率(%)"), row, 2);
    g->addWidget(overdraft_rate_ = box("overdraft_rate", true), row, 3);

    // k is the 1-based security number the form takes, and i the 0-based index into the widget
    // arrays; for example, box "e2" is e_[1] and calls set_e(2, …).
    for (int k = 1; k <= 3; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        connect(ini_[i], &QSpinBox::editingFinished, this, [this, k, i] {
            // Initial prices change nothing else that is shown, so no redisplay follows. Expected
            // prices and deviations feed the low/mid/high labels and outputs, so those handlers
            // redisplay.
            if (!showing_) form_->set_ini(k, ini_[i]->value());
        });
        connect(e_[i], &QSpinBox::editingFinished, this, [this, k, i] {
            if (!showing_) form_->set_e(k, e_[i]->value());
            show_form();
        });
        connect(d_[i], &QSpinBox::editingFinished, this, [this, k, i] {
            if (!showing_) form_->set_d(k, d_[i]->value());
            show_form();
        });
        // Cost and margin texts are parsed by the form inside run_command, and no redisplay
        // follows.
        connect(cost_[i], &QComboBox::currentTextChanged, this, [this, k](const QString& t) {
            if (!showing_) run_command(session_.prompter(), [&] { form_->set_cost(k, t.toStdString()); });
        });
        connect(margin_[i], &QComboBox::currentTextChanged, this, [this, k](const QString& t) {
            if (!showing_) run_command(session_.prompter(), [&] { form_->set_margin(k, t.toStdString()); });
        });
    }
    connect(e0_, &QSpinBox::editingFinished, this, [this] {
        if (!showing_) form_->set_e0(e0_->value());
        show_form();
    });
    return w;
}

QWidget* TForm_yh1::build_correlations() {
    auto* box_ = new QGroupBox("相关系数");
    auto* layout = new QVBoxLayout(box_);
    auto* triangle = new Triangle;
    const char* names[] = {"b12", "b23", "b13"};
    // Positions inside the triangle widget: b12 on the left side, b23 under the base, b13 on the
    // right side.
    const QPoint places[] = {{0, 70}, {82, 145}, {165, 70}};
    for (size_t i = 0; i < 3; ++i) {
        corr_[i] = new QComboBox(triangle);
        corr_[i]->setObjectName(names[i]);
        corr_[i]->setToolTip(kCorrelationHints[i]);
        corr_[i]->move(places[i]);
        corr_[i]->setFixedWidth(70);
        // Only b12 and b23 get fixed lists. The choices for b13 depend on those two and are
        // rebuilt from form_->b13_list() at every show_form().
        if (i < 2)
            for (double v : analysis::correlation_values()) corr_[i]->addItem(q(general_format(v)));
    }
    // A change to b12 or b23 redisplays the form, which refills the b13 list and may change or
    // disable b13.
    for (size_t i = 0; i < 2; ++i)
        connect(corr_[i], &QComboBox::currentTextChanged, this, [this, i](const QString& t) {
            if (showing_) return;
            if (i == 0) form_->set_b12(t.toStdString());
            else form_->set_b23(t.toStdString());
            show_form();
        });
    connect(corr_[2], &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // Empty text never reaches the form.
        if (!showing_ && !t.isEmpty()) run_command(session_.prompter(), [&] { form_->set_b13(t.toStdString()); });
    });
    layout->addWidget(triangle);
    auto* b = new QPushButton("说明");
    connect(b, &QPushButton::clicked, this, [this] { note(kCorrelationNote); });
    layout->addWidget(b);
    layout->addStretch();
    return box_;
}

QWidget* TForm_yh1::build_players() {
    auto* w = new QGroupBox("各玩家下注比例(*/1000)");
    w->setToolTip(kPlayersHint);
    auto* g = new QGridLayout(w);
    const char* rows[] = {"玩 家 1", "玩 家 2", "玩 家 3"};
    for (int q = 0; q < 3; ++q) {
        // Row 0, player 1, is the current investment allocation.
        g->addWidget(new QLabel(q == 0 ? QString("玩 家 1\n(当前投资比例)") : rows[q]), q, 0);
        for (int k = 0; k < 4; ++k)
            g->addWidget(
                players_[static_cast<size_t>(q)][static_cast<size_t>(k)] = box(QString("p%1_%2").arg(q + 1).arg(k)), q,
                k + 1);
        auto* n = new QPushButton("归一化");
        n->setObjectName(QString("normalise%1").arg(q + 1));
        n->setToolTip(kNormaliseHint);
        connect(n, &QPushButton::clicked, this, [this, q] { normalise(q); });
        g->addWidget(n, q, 5);
    }
    // The order of these rows must match names, which is indexed by row - 3; the outputs sit below
    // the three player rows.
    const std::pair<const char*, std::array<QLineEdit*, 4>*> outputs[] = {
        {"电脑优化比例％", &computer_}, {"建议增减比例％", &suggest_}, {"建议增减金额:", &amounts_}};
    const char* names[] = {"computer", "suggest", "amount"};
    int row = 3;
    for (const auto& [caption, boxes] : outputs) {
        g->addWidget(new QLabel(caption), row, 0);
        for (int k = 0; k < 4; ++k)
            g->addWidget((*boxes)[static_cast<size_t>(k)] = box(QString("%1%2").arg(names[row - 3]).arg(k), true), row,
                         k + 1);
        ++row;
    }
    return w;
}

QWidget* TForm_yh1::build_buttons() {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    add_command(layout, "电脑优化", "optimise", this, &TForm_yh1::optimise);
    add_command(layout, "投资模拟", "simulate", this, [this] { simulate(); });
    add_command(layout, "分组操作", "grouping", this, &TForm_yh1::show_grouping);
    add_command(layout, "参数存盘", "save", this, &TForm_yh1::save_parameters);
    add_command(layout, "取出参数", "load", this, &TForm_yh1::load_parameters);
    add_command(layout, "帮助", "help", this, [this] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "yhmn"); });
    });
    add_command(layout, "退出", "close", this, &QWidget::close);
    return w;
}

void TForm_yh1::show_form() {
    // showing_ stays set while values are written. The combo boxes' currentTextChanged fires on
    // programmatic changes too, and without the flag each write would go back into form_ halfway
    // through the display.
    showing_ = true;
    const analysis::Forecast& f = form_->forecast();
    const auto& cur = form_->current();
    for (size_t k = 0; k < 4; ++k) {
        headers_[k]->setText(q(cur.headers[k]));
        levels_[k]->setText(q(form_->level_label(static_cast<int>(k))));
    }
    for (size_t k = 0; k < 3; ++k) {
        ini_[k]->setValue(f.ini[k]);
        e_[k]->setValue(f.e[k]);
        d_[k]->setValue(f.d[k]);
        cost_[k]->setCurrentText(q(f.cost[k]));
        margin_[k]->setCurrentText(q(f.margin[k]));
    }
    e0_->setValue(f.e0);
    corr_[0]->setCurrentText(q(f.b12));
    corr_[1]->setCurrentText(q(f.b23));
    // The b13 list is rebuilt because its allowed values follow b12 and b23. The flag keeps the
    // changes fired by clear() and addItem() from being applied.
    corr_[2]->clear();
    for (const std::string& c : form_->b13_list()) corr_[2]->addItem(q(c));
    corr_[2]->setCurrentText(q(f.b13));
    corr_[2]->setEnabled(form_->b13_enabled());
    overdraft_ratio_->setText(q(f.overdraft_ratio));
    overdraft_rate_->setText(q(f.overdraft_rate));
    for (size_t p = 0; p < 3; ++p)
        for (size_t k = 0; k < 4; ++k) players_[p][k]->setText(q(general_format(form_->players[p][k])));
    const auto y = form_->computer();
    for (size_t k = 0; k < 4; ++k) {
        // When form_ holds no computer allocation, the computer row is shown blank while the
        // suggestions and amounts are still written.
        computer_[k]->setText(y ? QString::number((*y)[k]) : QString());
        suggest_[k]->setText(QString::number(form_->suggest()[k]));
        amounts_[k]->setText(QString::number(form_->amounts()[k]));
    }
    showing_ = false;
}

void TForm_yh1::read_players() {
    for (size_t q = 0; q < 3; ++q)
        for (size_t k = 0; k < 4; ++k) {
            // An empty box counts as 0. Every caller runs this inside run_command, so the typed
            // bets reach form_ before it acts.
            const std::string t = trimmed(players_[q][k]->text());
            form_->players[q][k] = t.empty() ? 0 : parse_number(t);
        }
}

void TForm_yh1::normalise(int player) {
    run_command(session_.prompter(), [&] {
        read_players();
        form_->normalise(player);
    });
    // The form is redisplayed whether or not the command completed, so the widgets match form_.
    show_form();
}

void TForm_yh1::optimise() {
    run_command(session_.prompter(), [&] {
        read_players();
        form_->optimise();
    });
    show_form();
}

// Returns the game window that was shown, or nullptr when no set-up could be prepared. The game
// itself starts only when "模拟开始" is pressed there.
TForm_yh2* TForm_yh1::simulate() {
    std::optional<analysis::GameSetup> setup;
    run_command(session_.prompter(), [&] {
        read_players();
        setup = form_->prepare_game();
    });
    show_form();
    if (!setup) return nullptr;
    TForm_yh2* game = game_;
    // A hidden first window is reset and reused. While it is on screen, every further call opens a
    // new window that deletes itself on close.
    if (game && !game->isVisible()) {
        game->reset();
    } else {
        // The first is on screen: a further window, gone when closed.
        game = new_game_window();
        game->setAttribute(Qt::WA_DeleteOnClose);
    }
    game->show();
    game->raise();
    return game;
}

void TForm_yh1::show_grouping() {
    grouping_->show();
    grouping_->raise();
}

void TForm_yh1::save_parameters() {
    const QString file = choose_save_file();
    if (file.isEmpty()) return;  // cancelled: nothing written
    run_command(session_.prompter(), [&] { form_->save(file.toStdString()); });
}

void TForm_yh1::load_parameters() {
    const QString file = choose_open_file();
    if (file.isEmpty()) return;  // cancelled: nothing loaded
    run_command(session_.prompter(), [&] { form_->load(file.toStdString()); });
    show_form();
}

// The holdings may have changed while the window was hidden: each showing reads them
// again, but the first, which the form has just read them for.
void TForm_yh1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // std::exchange returns the old flag and clears it, so only the first showing skips the
    // recompute.
    if (!std::exchange(first_showing_, false)) run_command(session_.prompter(), [&] { form_->recompute_current(); });
    show_form();
}

// A child is found by object name, trying a line edit, a label, a combo box and then a spin box,
// in that order. For example, "cost1" gives that combo's current text and "e1" the spin box's
// value as text; an unknown name gives an empty string.
QString TForm_yh1::box_text(const char* name) const {
    if (auto* e = findChild<QLineEdit*>(name)) return e->text();
    if (auto* l = findChild<QLabel*>(name)) return l->text();
    if (auto* c = findChild<QComboBox*>(name)) return c->currentText();
    if (auto* s = findChild<QSpinBox*>(name)) return QString::number(s->value());
    return {};
}

}  // namespace durafin::app
