// The statistics window (TForm_tj): the holdings as shares, profit, trade history or closed
// pairs, by the three choices; a bar chart above the grid for the first two; the report of
// what is shown and a picture of the window.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/analysis/statistics.h"
#include "core/shell/session.h"

class QButtonGroup;
class QGroupBox;
class QTableView;

class QChartView;

namespace durafin::app {

class QueryModel;

class TForm_tj : public QWidget {
    Q_OBJECT
public:
    explicit TForm_tj(shell::Session& session, QWidget* parent = nullptr);

    const analysis::StatsChoice& choice() const { return choice_; }
    QueryModel& model() { return *model_; }
    QTableView* grid() const { return grid_; }
    QChartView* chart_view() const { return chart_view_; }

    // Where the report goes: by default the print dialog, then the printer.
    std::function<void(const QStringList& lines)> print_report;

public slots:
    void choose(int kind, int content, int profit);
    void report();  // "打印报告"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void rebuild();
    void show_chart(const std::optional<analysis::ChartData>& bars);

    shell::Session& session_;
    analysis::Statistics stats_;
    analysis::StatsChoice choice_;
    QButtonGroup* kinds_ = nullptr;
    QButtonGroup* contents_ = nullptr;
    QButtonGroup* profits_ = nullptr;
    QGroupBox* content_box_ = nullptr;
    QGroupBox* profit_box_ = nullptr;
    QGroupBox* grid_box_ = nullptr;
    QChartView* chart_view_ = nullptr;
    QTableView* grid_ = nullptr;
    QueryModel* model_ = nullptr;
};

}  // namespace durafin::app
