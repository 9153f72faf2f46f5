/*
 * Builds the returns page: two date boxes and a "计算" command above a grid of per-investor figures,
 * with the explanation of both returns below the grid. reload() trims and parses the boxes into a
 * span, asks fund::investor_returns for the lines, turns them into a listing and shows it under
 * kTitles. It runs on "计算" and on each show the program itself causes, and anything thrown on the
 * way goes to the prompter instead of escaping.
 */
#include "app/fund/returns_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "app/fund/fund_grids.h"
#include "app/gui_prompter.h"
#include "app/widgets/controls.h"
#include "core/fund/investor_returns.h"

namespace durafin::app {

namespace {

// Eight captions for the first eight of listing()'s nine columns, in the same order; the trailing
// _row column has no caption.
const std::vector<std::string> kTitles = {
    "代码", "姓名", "投入资金", "取出资金", "现值", "盈亏", fund::kMoneyWeightedTitle, fund::kUnitPriceTitle};
constexpr const char* kExplained =
    "资金加权收益率: 按投资人自己每笔投入和取出的日期和金额及期末现值算出的年化内部收益率; "
    "基金净值收益率: 同一期间基金价格的涨幅, 按同样方法年化, 与投入取出的时间无关。"
    "期间不足90天不计算年化收益率(期限不足); 现金流没有正负变化等无法求出时显示无解。";

// The lines as the grid's listing, with the row id column the fund grids keep last.
tables::QueryResult listing(const std::vector<fund::InvestorReturn>& lines) {
    tables::QueryResult r;
    // These names must match the ones the constructor gives set_figure, so that money_in,
    // money_out, value and gain get money formatting.
    r.columns = {"investor", "name", "money_in", "money_out", "value", "gain", "irr", "unit_return", "_row"};
    for (const fund::InvestorReturn& l : lines)
        r.rows.push_back({l.investor, l.name, l.money_in, l.money_out, l.value, l.gain, fund::irr_text(l),
                          fund::unit_return_text(l), std::int64_t{0}});
    return r;
}

}  // namespace

ReturnsPage::ReturnsPage(shell::Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("returns");
    setWindowTitle(kReturnsPageCaption);
    for (const char* column : {"money_in", "money_out", "value", "gain"}) model_.set_figure(column, Figure::Money);
    grid_ = row_grid(&model_, "investor_returns");
    from_ = named_box("from");
    to_ = named_box("to");
    from_->setPlaceholderText("yyyy-mm-dd");
    to_->setPlaceholderText("yyyy-mm-dd");
    auto* span = new QHBoxLayout;
    span->addWidget(new QLabel("起始日期:"));
    span->addWidget(from_);
    span->addWidget(new QLabel("结束日期:"));
    span->addWidget(to_);
    add_command(span, "计算", "calculate", this, &ReturnsPage::reload);
    span->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(span);
    layout->addWidget(grid_, 1);
    layout->addWidget(wrapped_label(kExplained));
}

void ReturnsPage::reload() {
    run_command(session_.prompter(), [&] {
        // A throw from parsing either date or from the query lands in run_command, which reports
        // it, and show_query is then never reached, so the grid keeps its previous lines.
        const fund::ReturnSpan span{Date::parse(trimmed(from_->text())), Date::parse(trimmed(to_->text()))};
        show_query(*grid_, model_, listing(fund::investor_returns(session_.db(), span)), kTitles);
    });
}

void ReturnsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows caused by the program reload, since spontaneous ones come from the window system,
    // so restoring a minimized window does not rerun the query.
    if (!event->spontaneous()) reload();
}

}  // namespace durafin::app
