#include "app/analysis/statistics_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/gui_prompter.h"
#include "app/ledger/holdings_editor.h"
#include "app/models/query_model.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/printing.h"
#include "render/line_printer.h"

namespace durafin::app {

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
    auto items = [](const std::array<std::string, 4>& a) { return std::vector<std::string>(a.begin(), a.end()); };
    choices->addWidget(radio_box(this, analysis::kKindCaption, items(analysis::kind_items()), kinds_));
    content_box_ = radio_box(this, analysis::kContentCaption, items(analysis::content_items()), contents_);
    profit_box_ = radio_box(this, analysis::kProfitCaption, items(analysis::profit_items()), profits_);
    choices->addWidget(content_box_);
    choices->addWidget(profit_box_);
    kinds_->button(choice_.kind)->setChecked(true);
    contents_->button(choice_.content)->setChecked(true);
    profits_->button(choice_.profit)->setChecked(true);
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
    grid_layout->addWidget(grid_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(chart_view_, 1);
    layout->addWidget(grid_box_);
}

void TForm_tj::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    run_command(session_.prompter(), [&] { stats_.open(); });
    rebuild();
}

void TForm_tj::choose(int kind, int content, int profit) {
    choice_ = {kind, content, profit};
    kinds_->button(kind)->setChecked(true);
    contents_->button(content)->setChecked(true);
    profits_->button(profit)->setChecked(true);
    rebuild();
}

void TForm_tj::rebuild() {
    content_box_->setEnabled(choice_.content_enabled());
    profit_box_->setEnabled(choice_.profit_enabled());
    grid_box_->setFixedHeight(choice_.grid_height());
    run_command(session_.prompter(), [&] {
        model_->set_result(stats_.grid(choice_));
        if (model_->rowCount() > 0) grid_->selectRow(model_->rowCount() - 1);  // the last row is current
        show_chart();
    });
}

void TForm_tj::show_chart() {
    const auto chart_layout = analysis::chart_of(choice_);
    chart_view_->setVisible(chart_layout.has_value());
    if (!chart_layout) return;
    const analysis::ChartData data = analysis::chart_data(*chart_layout, stats_.chart(choice_));
    auto* chart = new QChart;
    chart->setTitle(QString::fromStdString(chart_layout->title));
    auto* series = new QBarSeries;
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
    auto* values = new QValueAxis;
    values->setLabelsFont(small);  // every tick's value fits the short plot
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    QChart* old = chart_view_->chart();
    chart_view_->setChart(chart);
    delete old;
}

void TForm_tj::report() {
    run_command(session_.prompter(), [&] {
        const QModelIndex current = grid_->currentIndex();
        const size_t row = current.isValid() ? model_->source_row(current.row())
                                             : static_cast<size_t>(std::max(0, model_->rowCount() - 1));
        const auto lines = stats_.report(choice_, model_->result(), row);
        if (!lines) return;
        QStringList text;
        for (const std::string& l : *lines) text << QString::fromStdString(l);
        print_report(text);
    });
}

}  // namespace durafin::app
