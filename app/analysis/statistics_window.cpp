/*
 * Shows the holdings statistics chosen by three radio groups, as a grid and an optional bar chart.
 * Any click on a group goes to choose(), which stores the full choice and calls rebuild().
 * rebuild() enables the dependent groups, sizes the grid, gets the grid result and the bars from
 * Statistics in one call, loads the model and replaces the chart. Every show reopens the
 * statistics and rebuilds. report() gives Statistics the current row of the shown result and
 * passes the lines it returns to print_report, a replaceable function.
 */
#include "app/analysis/statistics_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/ledger/holdings_editor.h"
#include "app/models/query_model.h"
#include "app/shell/help_window.h"
#include "app/widgets/column_widths.h"
#include "app/widgets/controls.h"
#include "app/widgets/grid_copy.h"
#include "app/widgets/printing.h"
#include "core/common/chart_axis.h"
#include "render/line_printer.h"

namespace durafin::app {

// The window deletes itself on close, so a new one reads the holdings afresh.
TForm_tj::TForm_tj(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      stats_(session.db(), session.holdings(), session.prompter(), session.clock()) {
    setObjectName("TForm_tj");
    set_help_topic(this, "lookportfolio");
    setWindowTitle(analysis::kStatisticsCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    print_report = [this](const QStringList& lines) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        // A cancelled print dialog prints nothing.
        if (dialog.exec() != QDialog::Accepted) return;
        std::vector<std::string> text;
        for (const QString& line : lines) text.push_back(line.toStdString());
        render::print_lines(printer, text);
    };
    build();
    resize(800, 600);
}

void TForm_tj::build() {
    auto* choices = new QHBoxLayout;
    // radio_box takes a vector, so each four-item array from the core is copied into one.
    auto items = [](const std::array<std::string, 4>& a) { return std::vector<std::string>(a.begin(), a.end()); };
    choices->addWidget(radio_box(this, analysis::kKindCaption, items(analysis::kind_items()), kinds_));
    content_box_ = radio_box(this, analysis::kContentCaption, items(analysis::content_items()), contents_);
    profit_box_ = radio_box(this, analysis::kProfitCaption, items(analysis::profit_items()), profits_);
    choices->addWidget(content_box_);
    choices->addWidget(profit_box_);
    // The buttons start on choice_'s own values; radio_box has just filled kinds_, contents_ and
    // profits_.
    kinds_->button(choice_.kind)->setChecked(true);
    contents_->button(choice_.content)->setChecked(true);
    profits_->button(choice_.profit)->setChecked(true);
    // The clicked id is ignored and all three groups are read, so choose() always gets a whole
    // choice, whichever group changed.
    auto changed = [this](int) { choose(kinds_->checkedId(), contents_->checkedId(), profits_->checkedId()); };
    for (QButtonGroup* g : {kinds_, contents_, profits_}) connect(g, &QButtonGroup::idClicked, this, changed);

    auto* buttons = new QVBoxLayout;
    add_command(buttons, "打印报告", "print_report", this, &TForm_tj::report, "根据显示选择打印报告");
    add_command(buttons, "打印屏幕", "print_screen", this, [this] { print_screen(this); });
    add_command(buttons, "帮助", "help", this, [this] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "lookportfolio"); });
    });
    add_command(buttons, "关闭", "close", this, &QWidget::close);
    choices->addLayout(buttons);

    chart_view_ = new QChartView;
    chart_view_->setObjectName("chart");
    chart_view_->setMinimumHeight(200);
    grid_box_ = new QGroupBox(analysis::kGridGroupCaption);
    auto* grid_layout = new QVBoxLayout(grid_box_);
    grid_ = new QTableView;
    grid_->setObjectName("grid");
    model_ = new QueryModel(this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    copy_on_ctrl_c(grid_);
    // With no sort column set, rows first appear in the order the result gives them.
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);  // a title click sorts the rows shown; a new choice brings its order back
    grid_layout->addWidget(grid_);

    // The grid keeps at least its documented height and shares the window's extra height
    // with the chart, so a maximised window shows more rows.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(chart_view_, 1);
    layout->addWidget(grid_box_, 1);
}

void TForm_tj::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show, including shows from the window system, so the data is read again each
    // time.
    run_command(session_.prompter(), [&] { stats_.open(); });
    rebuild();
}

void TForm_tj::choose(int kind, int content, int profit) {
    choice_ = {kind, content, profit};
    // Checking the buttons keeps the view in step when choose() is called directly rather than by
    // a click; setChecked emits no idClicked, so this does not loop.
    kinds_->button(kind)->setChecked(true);
    contents_->button(content)->setChecked(true);
    profits_->button(profit)->setChecked(true);
    rebuild();
}

void TForm_tj::rebuild() {
    content_box_->setEnabled(choice_.content_enabled());
    profit_box_->setEnabled(choice_.profit_enabled());
    grid_box_->setMinimumHeight(choice_.grid_height());
    run_command(session_.prompter(), [&] {
        {
            // With sorting on, a change of sort indicator sorts the view; blocking the header's
            // signals stops this reset from sorting before the new result arrives.
            QSignalBlocker quiet(grid_->horizontalHeader());  // the new result comes in its own order
            grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        }
        // The grid and the chart's bars from one reading of the holdings where the choice allows.
        const analysis::Statistics::Shown shown = stats_.grid_and_bars(choice_);
        model_->set_result(shown.grid);
        fit_columns(*grid_);
        // The last row is made current because report() prints from the current row.
        if (model_->rowCount() > 0) grid_->selectRow(model_->rowCount() - 1);  // the last row is current
        show_chart(shown.bars);
    });
}

namespace {

// The value axis on round ticks (1, 2, 2.5 or 5 × 10^k apart) with grouped labels, from 0 or
// the lowest value to the highest; a plain value axis would split its range in four and read
// 101687.8.
QCategoryAxis* round_value_axis(const analysis::ChartData& data) {
    // low and high start at 0, so the axis always takes in zero. Empty values are skipped; for
    // values 3 and 101687.8 the call is round_axis(0, 101687.8, 6), and with no values at all it
    // is round_axis(0, 0, 6).
    double low = 0, high = 0;
    for (const auto& series : data.values)
        for (const auto& v : series)
            if (v) low = std::min(low, *v), high = std::max(high, *v);
    const RoundAxis axis = round_axis(low, high, 6);
    auto* values = new QCategoryAxis;
    values->setRange(axis.low, axis.high);
    values->setStartValue(axis.low);
    values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (double tick : axis.ticks) values->append(QString::fromStdString(tick_label(tick, axis.step)), tick);
    return values;
}

}  // namespace

void TForm_tj::show_chart(const std::optional<analysis::ChartData>& bars) {
    const auto chart_layout = analysis::chart_of(choice_);  // bars come exactly where the choice has a chart
    chart_view_->setVisible(bars.has_value());
    if (!chart_layout || !bars) return;
    const analysis::ChartData& data = *bars;
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(chart_layout->title));
    auto* series = new QBarSeries;
    // Each choice with a chart has exactly two series, and each layout gives one title and colour
    // per series.
    for (size_t s = 0; s < 2; ++s) {
        auto* set = new QBarSet(QString::fromStdString(chart_layout->series[s].title));
        set->setColor(QColor(QString::fromStdString(chart_layout->series[s].colour)));
        for (const auto& v : data.values[s]) *set << (v ? *v : 0);  // an empty value draws no bar
        series->append(set);
    }
    chart->addSeries(series);
    auto* labels = new QBarCategoryAxis;
    for (const std::string& l : data.labels) labels->append(QString::fromStdString(l));
    labels->setLabelsAngle(-90);
    labels->setTruncateLabels(false);  // a name shows whole, not cut to "24国债..."
    QFont small = labels->labelsFont();
    small.setPointSize(7);
    labels->setLabelsFont(small);
    chart->legend()->setFont(small);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->addAxis(labels, Qt::AlignBottom);
    series->attachAxis(labels);
    auto* values = round_value_axis(data);
    values->setLabelsFont(small);  // every tick's value fits the short plot
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // setChart releases the previous chart without deleting it, so it is deleted here once the new
    // one is in place.
    QChart* old = chart_view_->chart();
    chart_view_->setChart(chart);
    delete old;
}

void TForm_tj::report() {
    run_command(session_.prompter(), [&] {
        const QModelIndex current = grid_->currentIndex();
        // The view row is mapped to the result row because a title click may have sorted the view.
        // With no current row the last row is used, and with an empty grid row 0.
        const size_t row = current.isValid() ? model_->source_row(current.row())
                                             : static_cast<size_t>(std::max(0, model_->rowCount() - 1));
        const auto lines = stats_.report(choice_, model_->result(), row);
        // Statistics returns no lines when there is nothing to report, and then nothing is
        // printed.
        if (!lines) return;
        QStringList text;
        for (const std::string& l : *lines) text << QString::fromStdString(l);
        print_report(text);
    });
}

}  // namespace durafin::app
