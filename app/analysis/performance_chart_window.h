// The performance chart window (TForm_draw): the fund's unit price and total assets against
// two market indices, drawn by the core and painted here, with the start, line type,
// compress/stretch and scroll controls, the twelve figure boxes and the index settings.
// Created once and kept; shown as a modal dialog.
#pragma once

#include <QDialog>

#include <array>

#include "core/analysis/chart_settings.h"
#include "core/analysis/performance_chart.h"
#include "core/shell/session.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QScrollBar;

namespace durafin::app {

class TForm_draw : public QDialog {
    Q_OBJECT
public:
    explicit TForm_draw(shell::Session& session, QWidget* parent = nullptr);

    // Shows the window as a modal dialog over `owner`.
    void exec_over(QWidget* owner);

    const analysis::PerformanceChart& chart() const { return chart_; }
    const QImage& picture() const { return image_; }
    QString figure(const char* name) const;  // the text of a figure box ("s1_start" … "fund_rate")

public slots:
    void choose_start(int id);
    void date_box_left();
    void choose_line(int id);
    void compress();
    void stretch();
    void scrolled(int position);
    void print_screen();
    void confirm_indices();  // "修改确认"
    void explain_indices();  // the lower "帮助"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void fill_index_boxes();
    void draw();
    void say(const std::optional<std::string>& message);

    shell::Session& session_;
    analysis::ChartSettings settings_;
    analysis::PerformanceChart chart_;
    QImage image_;
    QLabel* canvas_ = nullptr;
    QLabel* s1_label_ = nullptr;
    QLineEdit* date_box_ = nullptr;
    QButtonGroup* start_ = nullptr;
    QButtonGroup* line_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    std::array<QLineEdit*, 4> index_boxes_{};  // first name, first code, second name, second code
};

}  // namespace durafin::app
