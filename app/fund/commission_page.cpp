/*
 * Builds the commission page: a grid of the candidates the last search found, an explanatory note,
 * and a row of five commands. A search runs the form's search at the rate typed in the statistics
 * window if that window has been opened, else at the default rate, then enables both taking
 * commands only when the form reports it can book. Each taking command books through the form's
 * commission and reloads the grid, and it emits booked only when the command succeeded. The
 * statistics window is created on first request and shares this page's form by reference.
 */
#include "app/fund/commission_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/fund/commission_stats_window.h"
#include "app/fund/fund_grids.h"
#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"

namespace durafin::app {

namespace {

// show_query titles the leading columns of the candidates result with these and hides the result's
// last column, the row id that book_selected reads.
const std::vector<std::string> kCandidateTitles = {"投资日期", "投资人码", "姓名",     "投资类型", "投资金额",
                                                   "股数",     "投资价格", "当前价格", "增值率",   "市值",
                                                   "取资金",   "提成",     "保险费",   "撤资序号"};
constexpr const char* kHowItWorks =
    "注:系统通过一取一存达到提成目的，提出金额和存入金额等同，但股数可能不同; 按提存按钮后，系统自动增加撤资和投资记录，"
    "并做撤资处理，即给股数相等的买卖记录加上撤资序号(非0)，以示冲销以往投资记录。";

}  // namespace

CommissionPage::CommissionPage(shell::Session& session, QWidget* parent)
    : QWidget(parent), session_(session), form_(session.db(), session.prompter(), session.clock()) {
    setObjectName("commission");
    set_help_topic(this, "tich");
    setWindowTitle(kCommissionPageCaption);
    grid_ = row_grid(&model_, "candidates");
    auto* buttons = new QHBoxLayout;
    add_command(buttons, "搜索可提记录", "search", this, &CommissionPage::search);
    book_selected_ = add_command(buttons, "指定代码类型提存", "book_selected", this, &CommissionPage::book_selected);
    book_all_ = add_command(buttons, "所有记录提存", "book_all", this, &CommissionPage::book_all);
    add_command(buttons, "显示统计已撤资记录", "show_stats", this, &CommissionPage::show_stats);
    add_command(buttons, "帮助", "help", this, &CommissionPage::show_help);
    buttons->addStretch(1);
    // Both taking commands start disabled; only search turns them on, and only after the form says
    // a booking is possible.
    book_selected_->setEnabled(false);
    book_all_->setEnabled(false);
    auto* note = new QLabel(kHowItWorks);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(note);
    layout->addLayout(buttons);
    // Fills the grid with whatever candidates the commission holds before any search has run.
    reload();
}

TForm_tb* CommissionPage::stats_window() {
    // Made once and kept as a child of this page, so the rate typed in its box survives between
    // searches and is read by search below.
    if (!stats_) stats_ = new TForm_tb(session_, form_, this);
    return stats_;
}

void CommissionPage::reload() {
    show_query(*grid_, model_, form_.commission().candidates(), kCandidateTitles);
    // Selecting the first row gives book_selected a current row without a click; an empty result
    // leaves none, and book_selected then passes row id 0.
    if (model_.rowCount() > 0) grid_->setCurrentIndex(model_.index(0, 0));
}

void CommissionPage::search() {
    // The statistics window's rate is used only if that window exists; a page whose window was
    // never opened searches at the default rate.
    const std::string rate = stats_ ? stats_->rate_text() : fund::kDefaultRate;
    run_command(session_.prompter(), [&] { form_.search(rate); });
    // The buttons follow the form's state after the search, whether or not run_command reported an
    // error.
    book_selected_->setEnabled(form_.can_book());
    book_all_->setEnabled(form_.can_book());
    reload();
}

void CommissionPage::book_selected() {
    const std::int64_t row = current_row_id(*grid_, model_);
    after_booking(run_command(session_.prompter(), [&] { form_.commission().book_selected(row); }));
}

void CommissionPage::book_all() {
    after_booking(run_command(session_.prompter(), [&] { form_.commission().book_all(); }));
}

// The grid is reloaded whether or not the command succeeded, so it always shows the book as it now
// stands; booked goes out only on success.
void CommissionPage::after_booking(bool done) {
    reload();
    if (done) emit booked();
}

void CommissionPage::show_stats() {
    TForm_tb* w = stats_window();
    w->show();
    w->raise();
}

void CommissionPage::show_help() {
    run_command(session_.prompter(),
                [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "tich"); });
}

}  // namespace durafin::app
