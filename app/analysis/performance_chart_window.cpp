/*
 * Shows the core's performance chart in a dialog and turns each control into a call on chart_.
 * Every control slot passes its choice to chart_ and then calls draw(). draw() paints the core's
 * drawing onto the canvas label and copies the picture's four figure rows into the twelve named
 * boxes. The date box, compress and stretch calls return an optional message: when a message comes
 * back it is shown and the chart is not redrawn. Each show the program makes rereads the fund rows
 * and restores the start date from the settings, and closing stores the date box back.
 */
#include "app/analysis/performance_chart_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/printing.h"
#include "render/drawing_painter.h"

namespace durafin::app {

using analysis::StartChoice;

namespace {

constexpr const char* kGroupCaption =
    "总帐户业绩（即开放基金价格,按折扣后的总资产算; 本窗口数据来自基金业绩计算窗口所示文件)";
constexpr const char* kNote = "<--业绩比较起点如竖线所示；纵坐标表示增值倍数";
constexpr const char* kIndicesHelp =
    "这一行确定基金业绩比较用的两个指数。修改前须知道要用的指数代码。 本软件根据钱龙软件编制，深成指：399001， "
    "上证指数：699001（不能用000001），沪深300： 399300, H股指数：999998， 恒生指数：999999; 其他软件， "
    "或者其他指数不能确保正确。 另外，下载钱龙K线数据时要下载该代码数据(可放入自选股一道下载), "
    "所有股票代码中要有该代码（在股票交易处理窗口，按查询按钮可以查看和追加该代码，）， "
    "我的股票（在设置证券类型和代码窗口）中也需要添加该代码。 ";
// The id of the fourth start button ("自某日"). Button ids are cast straight to StartChoice in
// choose_start, so this must stay equal to StartChoice::FromDate's value.
constexpr int kFromDate = 3;

// Text that Date::parse rejects gives a default Date instead of an exception. A half-typed date
// box therefore never stops choose_start or showEvent; what the chart does with such a date is up
// to chart_.choose.
Date date_of(const QString& text) {
    try {
        return Date::parse(text.toStdString());
    } catch (const DateError&) {
        return {};
    }
}

}  // namespace

// build() must run before fill_index_boxes(), which writes into index_boxes_ and s1_label_ that
// build() creates.
TForm_draw::TForm_draw(shell::Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), session_(session), settings_(session.db()) {
    setObjectName("TForm_draw");
    set_help_topic(this, "threelines");
    setWindowTitle("业绩统计和比较");
    build();
    fill_index_boxes();
    resize(800, 620);
}

void TForm_draw::build() {
    canvas_ = named_label("canvas");
    // The canvas has the same size as the image draw() renders, so the picture is shown unscaled.
    canvas_->setFixedSize(analysis::kChartWidth, analysis::kChartHeight);

    auto* controls = new QVBoxLayout;
    auto* start_box = new QGroupBox("时间比较起点");
    auto* start_layout = new QVBoxLayout(start_box);
    start_ = add_radio_buttons(this, start_layout, {"从头开始", "本年初", "上年初", "自某日"});
    date_box_ = named_box("date_box");
    start_layout->addWidget(date_box_);
    connect(start_, &QButtonGroup::idClicked, this, &TForm_draw::choose_start);
    connect(date_box_, &QLineEdit::editingFinished, this, &TForm_draw::date_box_left);
    auto* line_box = new QGroupBox("线型选择");
    auto* line_layout = new QVBoxLayout(line_box);
    line_ = add_radio_buttons(this, line_layout, {"业绩画曲线", "业绩画周K线", "业绩化对数曲线"});
    line_->button(0)->setChecked(true);
    connect(line_, &QButtonGroup::idClicked, this, &TForm_draw::choose_line);
    controls->addWidget(start_box);
    controls->addWidget(line_box);
    add_command(controls, "压缩图形", "compress", this, &TForm_draw::compress);
    add_command(controls, "拉伸图形", "stretch", this, &TForm_draw::stretch);
    // Each valueChanged hands the raw position (0 to 300, starting at 150) to chart_.scroll and
    // redraws.
    scroll_ = new QScrollBar(Qt::Horizontal);
    scroll_->setObjectName("scroll");
    scroll_->setRange(0, 300);
    scroll_->setValue(150);
    connect(scroll_, &QScrollBar::valueChanged, this, &TForm_draw::scrolled);
    controls->addWidget(scroll_);
    add_command(controls, "屏幕打印", "print_screen", this, &TForm_draw::print_screen);
    add_command(controls, "帮助", "help", this, [this] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "threelines"); });
    });
    add_command(controls, "关闭", "close", this, &QDialog::close);
    controls->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(canvas_);
    auto* note = new QLabel(kNote);
    note->setWordWrap(true);
    // The note goes on top of the column, above the groups and buttons added before it.
    controls->insertWidget(0, note);
    top->addLayout(controls);

    auto* figures = new QGroupBox(kGroupCaption);
    auto* grid = new QGridLayout(figures);
    s1_label_ = new QLabel;
    // The first row has no index name in its caption, because s1_label_ in column 0 shows the
    // first index's name from the settings. Row r puts caption c in grid column 1+2c and its box
    // in 2+2c; for c = 2 that is columns 5 and 6.
    const std::array<std::array<const char*, 3>, 4> captions = {{{"期初指数：", "期末指数：", "收益率:"},
                                                                 {"上证指数  期初指数：", "期末指数：", "收益率:"},
                                                                 {"管理帐户  期初价格:", "期末价格:", "收益率:"},
                                                                 {"期初总值:", "期末总值:", "增长率:"}}};
    const std::array<const char*, 4> rows = {"s1", "s2", "price", "fund"};
    for (int r = 0; r < 4; ++r) {
        if (r == 0) grid->addWidget(s1_label_, r, 0);
        // These object names, such as "price_rate", are how draw() and figure() find the boxes, so
        // the two must build the same names.
        const std::array<std::string, 3> names = {std::string(rows[r]) + "_start", std::string(rows[r]) + "_end",
                                                  std::string(rows[r]) + "_rate"};
        for (int c = 0; c < 3; ++c) {
            grid->addWidget(new QLabel(captions[r][c]), r, 1 + 2 * c);
            grid->addWidget(figure_box(q(names[c]), 110, true), r, 2 + 2 * c);
        }
    }

    auto* indices = new QGridLayout;
    const std::array<const char*, 4> index_names = {"s1name", "s1code", "s2name", "s2code"};
    for (int i = 0; i < 4; ++i) {
        index_boxes_[i] = new QLineEdit;
        index_boxes_[i]->setObjectName(index_names[i]);
    }
    indices->addWidget(new QLabel("第一行指数替换"), 0, 0);
    indices->addWidget(index_boxes_[0], 0, 1);
    indices->addWidget(index_boxes_[1], 0, 2);
    indices->addWidget(new QLabel("第二行指数替换"), 0, 3);
    indices->addWidget(index_boxes_[2], 0, 4);
    indices->addWidget(index_boxes_[3], 0, 5);
    auto* confirm = new QPushButton("修改确认");
    confirm->setObjectName("confirm_indices");
    connect(confirm, &QPushButton::clicked, this, &TForm_draw::confirm_indices);
    auto* explain = new QPushButton("帮助");
    explain->setObjectName("indices_help");
    connect(explain, &QPushButton::clicked, this, &TForm_draw::explain_indices);
    indices->addWidget(confirm, 0, 6);
    indices->addWidget(explain, 0, 7);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(figures);
    layout->addLayout(indices);
}

// Valid names are the twelve built in build(), "s1_start" through "fund_rate".
QString TForm_draw::figure(const char* name) const { return findChild<QLineEdit*>(name)->text(); }

void TForm_draw::fill_index_boxes() {
    analysis::IndexNames n;
    // The settings are read inside run_command, and the four values follow the order of the object
    // names set in build().
    run_command(session_.prompter(), [&] { n = settings_.indices(); });
    const std::array<std::string, 4> values = {n.s1name, n.s1code, n.s2name, n.s2code};
    for (int i = 0; i < 4; ++i) index_boxes_[i]->setText(QString::fromStdString(values[i]));
    s1_label_->setText(QString::fromStdString(n.s1name));
}

void TForm_draw::exec_over(QWidget* owner) {
    // Centres the dialog on the available area of the owner's screen; without an owner or screen,
    // Qt places it. exec() then blocks until the dialog closes.
    if (owner && owner->screen()) move(owner->screen()->availableGeometry().center() - rect().center());
    exec();
}

void TForm_draw::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows that come from the window system skip the reload; only shows the program makes reread
    // the data.
    if (event->spontaneous()) return;
    run_command(session_.prompter(), [&] {
        const std::optional<std::string> kept = settings_.start_date();
        // The kept date, or else 30 days before today in ISO form.
        date_box_->setText(QString::fromStdString(kept.value_or(session_.clock().today().plus_days(-30).iso())));
        const bool was_from_date = start_->checkedId() == kFromDate;
        // The view bounds are taken before set_points replaces the points, so they can be checked
        // against the new count. For example, with f = 120 and only 100 new points, the chart is
        // chosen again from the date box. On the first show no button is checked yet (checkedId is
        // -1), so the date box always decides.
        const int s = chart_.s(), f = chart_.f();
        chart_.set_points(analysis::read_points(session_.fund().rows()));
        // Another start choice, or a view beyond fewer points, takes the date box again.
        if (!was_from_date || s > chart_.n() || f > chart_.n())
            chart_.choose(StartChoice::FromDate, date_of(date_box_->text()));
        chart_.base_at_start();
    });
    // Every branch above leaves the chart on the date start, so the fourth button is checked to
    // match. setChecked does not emit idClicked, so choose_start is not called again.
    start_->button(kFromDate)->setChecked(true);
    draw();
}

void TForm_draw::closeEvent(QCloseEvent* event) {
    // The date box is stored as typed, whether or not it parses.
    run_command(session_.prompter(), [&] { settings_.keep_start_date(date_box_->text().toStdString()); });
    QDialog::closeEvent(event);
}

void TForm_draw::say(const std::optional<std::string>& message) {
    // An empty optional shows nothing.
    if (message) session_.prompter().inform(*message);
}

void TForm_draw::draw() {
    // The figure rows are filled first and the message is shown after, so the boxes are already
    // current behind any message.
    const analysis::PerformanceChart::Picture pic = chart_.draw();
    image_ = render::image(pic.drawing, analysis::kChartWidth, analysis::kChartHeight);
    canvas_->setPixmap(QPixmap::fromImage(image_));
    const std::array<std::pair<const char*, const analysis::FigureRow*>, 4> rows = {
        {{"s1", &pic.figures.s1}, {"s2", &pic.figures.s2}, {"price", &pic.figures.price}, {"fund", &pic.figures.fund}}};
    for (const auto& [name, row] : rows) {
        findChild<QLineEdit*>(QString(name) + "_start")->setText(QString::fromStdString(row->start));
        findChild<QLineEdit*>(QString(name) + "_end")->setText(QString::fromStdString(row->end));
        findChild<QLineEdit*>(QString(name) + "_rate")->setText(QString::fromStdString(row->rate));
    }
    say(pic.message);
}

void TForm_draw::choose_start(int id) {
    // The date box is read on every choice, even when the chosen start does not use a date.
    chart_.choose(static_cast<StartChoice>(id), date_of(date_box_->text()));
    draw();
}

void TForm_draw::date_box_left() {
    // The chart checks the text itself; a message means the date was refused and the old picture
    // stays.
    const std::optional<std::string> message = chart_.date_box_left(date_box_->text().toStdString());
    say(message);
    if (!message) draw();
}

void TForm_draw::choose_line(int id) {
    // The three line buttons' ids 0 to 2 are cast straight to LineType.
    chart_.set_line_type(static_cast<analysis::LineType>(id));
    draw();
}

void TForm_draw::compress() {
    const std::optional<std::string> message = chart_.compress();
    say(message);
    if (!message) draw();
}

void TForm_draw::stretch() {
    const std::optional<std::string> message = chart_.stretch();
    say(message);
    if (!message) draw();
}

void TForm_draw::scrolled(int position) {
    // Redraws on every value change, including each step of a drag.
    chart_.scroll(position);
    draw();
}

// The print dialog, then the whole window as an image on the page.
void TForm_draw::print_screen() { app::print_screen(this); }

void TForm_draw::confirm_indices() {
    run_command(session_.prompter(), [&] {
        // The four boxes go to the settings in the order first name, first code, second name,
        // second code.
        settings_.confirm({index_boxes_[0]->text().toStdString(), index_boxes_[1]->text().toStdString(),
                           index_boxes_[2]->text().toStdString(), index_boxes_[3]->text().toStdString()});
    });
    // Refilled from the settings so that the boxes and s1_label_ show what was stored; the chart
    // itself is not redrawn here.
    fill_index_boxes();
}

void TForm_draw::explain_indices() { session_.prompter().inform(kIndicesHelp); }

}  // namespace durafin::app
