/*
 * Builds the main window of a logged-in account and runs its commands. The window shows a
 * display-choice radio group, two holdings grids filled from a HoldingsView, two columns of large
 * buttons, a toolbar and a menu, each wired to a slot. Most commands pass their work to
 * run_command with the session's prompter, or open another window; afterwards reopen or up_open
 * refresh the grids, and both end in show_lists. The constructor creates the long-lived account
 * windows as children and connects their change signals back to reopen. Closing deletes the child
 * windows in a fixed order, then the view, then the session, and only then emits closed.
 */
#include "app/shell/main_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <type_traits>

#include "app/analysis/optimise_window.h"
#include "app/analysis/statistics_window.h"
#include "app/broker/import_window.h"
#include "app/gui_prompter.h"
#include "app/ledger/corporate_action_window.h"
#include "app/marketdata/exchange_quote_window.h"
#include "app/marketdata/quote_update_window.h"
#include "app/models/query_model.h"
#include "app/reference/stock_code_window.h"
#include "app/report/year_report_window.h"
#include "app/shell/account_window.h"
#include "app/shell/copy_window.h"
#include "app/shell/help_window.h"
#include "app/shell/password_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/placement.h"
#include "app/widgets/report_editor.h"
#include "core/ledger/revaluation.h"
#include "core/tables/installation.h"

namespace durafin::app {

namespace fs = std::filesystem;
using shell::DisplayChoice;

namespace {

// Shown by explain_buttons through the prompter's inform.
constexpr const char* kButtonNote =
    "本软件研制者不喜欢过多重复的按钮和菜单选项; 右边两排大按钮所示操作不在菜单中重复列入；"
    "本行快捷键重复的也只是菜单中常用选项。";
// Shown by manage_accounts when the logged-in account is not tables::kOwnerAccount.
constexpr const char* kOwnerOnly = "只有进入'我的帐户'才有权限添加和删除管理帐户.";

// Wraps a grid in a titled group box with 4-pixel margins; adding it to the box's layout makes the
// box its parent.
QGroupBox* titled(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    return box;
}

// A read-only grid over a QueryModel. The sort indicator is cleared before sorting is switched on,
// so the grid does not sort itself by its first column and opens in the listed order.
QTableView* list_grid(const char* name, QueryModel* model) {
    QTableView* grid = row_grid(model, name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);  // a title click sorts the view; a refresh brings the listed order back
    return grid;
}

// Takes the sort indicator off a list about to show a result in its listed order.
void unsorted(QTableView* grid) {
    // With the header's signals blocked, clearing the mark does not start a sort of its own; only
    // the indicator goes.
    QSignalBlocker quiet(grid->horizontalHeader());
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

// The first row of a list whose columns hold these values.
std::optional<size_t> find_row(const tables::QueryResult& result,
                               std::initializer_list<std::pair<const char*, std::string>> values) {
    // Returns the first row in which every named column's text equals its value. For example,
    // {{"QSDM", a}, {"ZJZH", b}} needs both columns to match. An empty value list matches row 0,
    // and a result with no rows gives nullopt.
    for (size_t row = 0; row < result.rows.size(); ++row) {
        bool all = true;
        // `&&` short-circuits, so once one column differs, the remaining columns of that row are
        // not read.
        for (const auto& [column, value] : values) all = all && result.text(row, column) == value;
        if (all) return row;
    }
    return std::nullopt;
}

}  // namespace

// The order of construction matters: each window is created before any window that is handed it,
// and the grids stay empty until the first show runs up_open.
TForm7::TForm7(std::unique_ptr<shell::Session> session, QWidget* parent)
    : QMainWindow(parent), session_(std::move(session)) {
    setObjectName("TForm7");
    set_help_topic(this, "mainform");
    // Closing deletes the window. closeEvent has already emptied the session and the QPointers by
    // then, so the destructor's second pass over the windows deletes only null pointers.
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = std::make_unique<shell::HoldingsView>(session_->db());
    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    auto* left = new QVBoxLayout;
    left->addWidget(build_choice());
    left->addWidget(build_lists(), 1);
    layout->addLayout(left, 1);
    layout->addWidget(build_buttons());
    setCentralWidget(central);
    build_speed_buttons();
    build_menu();
    install_help_key(this, session_->prompter(), session_->installation_dir());
    // The stock code window is created before the order window, which takes it.
    stock_codes_ = new TForm_gpdm(session_->db(), session_->prompter(), this);
    editor_ = new TForm2(*session_, this);
    // When the holdings editor closes, the lists are re-run.
    connect(editor_, &TForm2::closed, this, &TForm7::reopen);
    // The chart window exists before the fund window, which is given it.
    chart_ = new TForm_draw(*session_, this);
    fund_ = new Tform_fund(*session_, chart_, this);
    // The fund is opened once, here, before the settings window that works on the same session.
    run_command(session_->prompter(), [&] { session_->fund().open(); });
    settings_ = new TForm_set(*session_, this);
    connect(settings_, &TForm_set::holdings_changed, this, &TForm7::reopen);
    connect(editor_, &TForm2::price_settings_requested, this, [this] { settings_->exec_page(TForm_set::kCodes); });
    connect(editor_, &TForm2::currency_settings_requested, this,
            [this] { settings_->show_page(TForm_set::kCurrencies); });
    order_window_ = new TForm_chuli(*session_, stock_codes_, this);
    // When the order window closes, the lists jump to the order it handled, through show_order.
    connect(order_window_, &TForm_chuli::closed, this,
            [this] { show_order(order_window_->form().fields, order_window_->form().last_order_number()); });
    order_program_ = new TForm_wt(*session_, this);
    // The fund window's request for transfers comes back to show_transfer, so there is only one
    // transfer window.
    fund_->open_transfer = [this] { show_transfer(); };
    resize(800, 600);
    centre_on_screen(this);
}

// Also covers destruction without a close. session_ is still alive during this body, so the
// windows still go before it.
TForm7::~TForm7() { close_account_windows(); }

// Each button's id is its caption's index, and idClicked casts that id straight to DisplayChoice.
// The captions must therefore stay in the enum's order.
QWidget* TForm7::build_choice() {
    auto* box = new QGroupBox("显示选择");
    box->setObjectName("display_choice");
    box->setToolTip(shell::kDisplayChoiceHint);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(6, 2, 6, 2);
    choice_ = new QButtonGroup(box);
    const auto& captions = shell::display_choice_captions();
    for (size_t i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(QString::fromStdString(captions[i]));
        button->setToolTip(shell::kDisplayChoiceHint);
        choice_->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
    }
    // Only the initial state; show_lists sets the checked button from the view's choice on every
    // refresh.
    choice_->button(0)->setChecked(true);
    connect(choice_, &QButtonGroup::idClicked, this,
            [this](int id) { set_display_choice(static_cast<DisplayChoice>(id)); });
    layout->addStretch();
    return box;
}

// The upper grid lists the holdings by security or by fund account, the lower one the rows
// of the upper grid's current entry, or the unconfirmed orders.
QWidget* TForm7::build_lists() {
    master_model_ = new QueryModel(this);
    master_model_->set_left_aligned({"成本价", "当前价"});
    detail_model_ = new QueryModel(this);
    master_ = list_grid("master", master_model_);
    detail_ = list_grid("detail", detail_model_);
    // Programmatic moves in show_lists also emit currentRowChanged; showing_lists_ makes
    // master_row_changed ignore those.
    connect(master_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { master_row_changed(current); });
    auto* lists = new QSplitter(Qt::Vertical);
    lists->addWidget(titled("目录", master_));
    lists->addWidget(titled("明细", detail_));
    return lists;
}

// Two columns of large buttons; a button without a command stays disabled until the window
// it opens exists.
QWidget* TForm7::build_buttons() {
    auto* column = new QWidget;
    auto* layout = new QGridLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    ButtonGrid buttons(layout, 2);
    // Each large button gets a 100×40 minimum size.
    auto add = [&](const char* caption, const char* name, auto command) {
        buttons.add(caption, name, this, command)->setMinimumSize(100, 40);
    };
    add("退出系统", "logout", &TForm7::log_out);
    add("看组合和盈亏", "statistics", &TForm7::show_statistics);
    add("看业绩比较", "performance", &TForm7::show_performance);
    add("基金计算管理", "fund", &TForm7::show_fund);
    add("更新价格", "update_prices", &TForm7::show_quote_update);
    add("持仓编辑", "edit_holdings", &TForm7::edit_holdings);
    add("软件链接", "order_program", &TForm7::start_order_program);
    add("帮助", "help", &TForm7::show_help);
    add("委托记录处理", "order", &TForm7::process_order);
    add("组合优化模拟", "optimise", &TForm7::show_optimisation);
    // The stretch goes to row count()/2 + 1, which is 6 for these ten buttons, so the spare height
    // gathers below them.
    layout->setRowStretch(buttons.count() / 2 + 1, 1);
    return column;
}

void TForm7::build_speed_buttons() {
    QToolBar* bar = addToolBar("快捷按钮");
    bar->setObjectName("speed_buttons");
    bar->setMovable(false);
    bar->toggleViewAction()->setVisible(false);  // the speed buttons cannot be hidden by accident
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // A null command leaves the action disabled instead of connected.
    auto add = [&](QStyle::StandardPixmap icon, const char* hint, const char* name, void (TForm7::*command)()) {
        QAction* action = bar->addAction(style()->standardIcon(icon), hint);
        action->setObjectName(name);
        action->setToolTip(hint);
        if (command) connect(action, &QAction::triggered, this, command);
        else action->setEnabled(false);
    };
    add(QStyle::SP_BrowserReload, "更新价格，和F8相同", "speed_update_prices", &TForm7::update_prices);
    // F8 is a shortcut on the window, not on the action, and calls the same slot as the toolbar
    // action.
    auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(f8, &QShortcut::activated, this, &TForm7::update_prices);
    add(QStyle::SP_FileDialogDetailedView, "设置证券类型和代码等，和F5相同", "speed_settings", &TForm7::show_settings);
    add(QStyle::SP_DialogSaveButton, "拷贝文件，和Ctrl+Shift+C相同", "speed_copy", &TForm7::copy_files);
    add(QStyle::SP_MessageBoxQuestion, "按钮说明", "speed_explain", &TForm7::explain_buttons);
    add(QStyle::SP_DirHomeIcon, "一步进入基金管理窗口", "speed_fund", &TForm7::show_fund_management);
    add(QStyle::SP_ArrowRight, "管理帐户中各资金帐户之间转帐, 及投资人资金出入帐", "speed_transfer",
        &TForm7::show_transfer);
}

// F9 belongs to "读行情软件收市价", the first entry with that key in menu order; "资金转帐"
// is reached through its entry and its speed button.
void TForm7::build_menu() {
    // An empty key string sets no shortcut. A nullptr command is detected at compile time and
    // disables the entry. Member pointers and lambdas are connected with this window as context,
    // so they stop once it is deleted.
    auto add = [&](QMenu* menu, const char* caption, const char* name, const char* key, auto command) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        if (*key) action->setShortcut(QKeySequence(key));
        if constexpr (std::is_null_pointer_v<decltype(command)>) action->setEnabled(false);
        else connect(action, &QAction::triggered, this, command);
        return action;
    };
    QMenu* system = menuBar()->addMenu("系统管理");
    add(system, "改口令", "change_password", "Ctrl+S", &TForm7::change_password);
    add(system, "添加删除管理帐户", "manage_accounts", "Ctrl+A", &TForm7::manage_accounts);
    add(system, "拷贝文件", "copy_files", "Ctrl+Shift+C", &TForm7::copy_files);
    add(system, "用写字板编辑业绩报告", "edit_report", "Ctrl+E", &TForm7::edit_report);
    system->addSeparator();
    // Unlike the "退出系统" button, this entry sets quitting_, so closed reports true.
    add(system, "退出系统", "quit", "Ctrl+Q", &TForm7::quit);

    QMenu* settings = menuBar()->addMenu(" 设置和更新 ");
    add(settings, "设置证券类型和代码等", "settings", "F5", &TForm7::show_settings);
    add(settings, "设置链接程序名和路径", "order_program_settings", "F6", &TForm7::show_order_program_settings);
    add(settings, "读行情软件收市价", "read_quote_prices", "F9", &TForm7::show_quote_update);
    add(settings, "根据交易所行情文件更新价格", "exchange_quote_prices", "F7", &TForm7::show_exchange_quotes);

    QMenu* money = menuBar()->addMenu("资金转帐等 ");
    add(money, "资金转帐", "transfer", "", &TForm7::show_transfer);
    add(money, "分红配股处理", "bonus", "F11", &TForm7::show_corporate_actions);
    add(money, "导入交割单和对帐", "broker_import", "", &TForm7::show_broker_import);
    add(money, "年度收益报告", "year_report", "", &TForm7::show_year_report);

    QMenu* help = menuBar()->addMenu("帮助");
    add(help, "帮助系统目录", "help_contents", "",
        [this] { show_topic("index"); });  // F1 opens the active window's page
    add(help, "漫谈风险投资的数学问题", "help_mathproblem", "", [this] { show_topic("mathproblem"); });
    add(help, "戏说股市和人生哲学", "help_novel", "", [this] { show_topic("novel"); });
    add(help, "用户意见和问题解答", "help_ask", "", [this] { show_topic("ask"); });
}

// Spontaneous shows, such as those coming from the window system, only repaint. A show() call
// refreshes the title and rebuilds both lists.
void TForm7::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    setWindowTitle(QString::fromStdString("资产管理主窗口，管理帐户名：" + session_->account_name()));
    up_open();
}

void TForm7::reopen() {
    // show_lists follows whatever the view call left, whatever run_command's outcome.
    run_command(session_->prompter(), [&] { view_->reopen(); });
    show_lists();
}

void TForm7::up_open() {
    run_command(session_->prompter(), [&] { view_->up_open(); });
    show_lists();
}

void TForm7::set_display_choice(DisplayChoice choice) {
    run_command(session_->prompter(), [&] { view_->set_choice(choice); });
    show_lists();
}

// Puts the view's lists into the grids, with the master's current row where the view has
// it, and the display choice it ended in.
void TForm7::show_lists() {
    // The view can change its own choice (order_request_for_current_row may switch to listing by
    // code), so the radio buttons follow it. setChecked emits no idClicked, so there is no loop.
    choice_->button(static_cast<int>(view_->choice()))->setChecked(true);
    const auto& [first, second] = view_->master_titles();
    // The models are reset and the current row is restored under this flag, so master_row_changed
    // does not write those moves back into the view.
    showing_lists_ = true;
    unsorted(master_);
    unsorted(detail_);
    master_model_->set_result(view_->master(), {first, second});
    detail_model_->set_result(view_->detail());
    if (master_model_->rowCount() > 0)
        master_->setCurrentIndex(master_model_->index(master_model_->view_row(view_->master_row()), 0));
    showing_lists_ = false;
    master_->resizeColumnsToContents();
    detail_->resizeColumnsToContents();
}

void TForm7::master_row_changed(const QModelIndex& current) {
    // source_row maps the clicked grid row back to the view's row, so a sorted grid still selects
    // the right entry. Only the detail list is refreshed; the master keeps its rows.
    if (showing_lists_ || !current.isValid()) return;
    run_command(session_->prompter(), [&] { view_->set_master_row(master_model_->source_row(current.row())); });
    unsorted(detail_);
    detail_model_->set_result(view_->detail());
    detail_->resizeColumnsToContents();
}

int TForm7::detail_row() const {
    QModelIndex current = detail_->currentIndex();
    // An empty detail list also gives 0, so callers must bound the row themselves, as
    // edit_holdings does.
    return current.isValid() ? static_cast<int>(detail_model_->source_row(current.row())) : 0;
}

std::optional<shell::OrderRequest> TForm7::order_request_for_current_row() {
    std::optional<shell::OrderRequest> request;
    run_command(session_->prompter(),
                [&] { request = view_->order_request(static_cast<size_t>(detail_row()), session_->prompter()); });
    // With no request, the view may have changed its choice, so the grids are refreshed to match.
    if (!request) show_lists();
    return request;
}

void TForm7::show_order(const ledger::OrderFields& order, const std::string& wth) {
    // up_open first, so the lists include the order just written. ByCode looks for the security's
    // CODE; ByAccount looks for the QSDM and ZJZH pair. Any other choice leaves the master row
    // where it is.
    up_open();
    run_command(session_->prompter(), [&] {
        std::optional<size_t> master;
        if (view_->choice() == DisplayChoice::ByCode) master = find_row(view_->master(), {{"CODE", order.code}});
        if (view_->choice() == DisplayChoice::ByAccount)
            master = find_row(view_->master(), {{"QSDM", order.qsdm}, {"ZJZH", order.zjzh}});
        if (master) view_->set_master_row(*master);
    });
    // The detail result depends on the master row, so the detail search must wait until the master
    // row is set and the lists are shown.
    show_lists();
    std::optional<size_t> detail;
    run_command(session_->prompter(), [&] {
        detail = find_row(view_->detail(), {{"委托号", wth}, {"代码", order.code}});
    });
    if (detail) detail_->setCurrentIndex(detail_model_->index(detail_model_->view_row(*detail), 0));
}

// The editor goes to the holdings row of the current detail row.
void TForm7::edit_holdings() {
    // The key stays empty when the detail list is empty or the row is past its end, and open_at
    // then receives an empty vector.
    std::vector<std::string> key;
    const tables::QueryResult& detail = view_->detail();
    // The detail reference is taken before run_command, and the bounds check inside it guards the
    // case where detail_row gives 0 for an empty list.
    const size_t row = static_cast<size_t>(detail_row());
    run_command(session_->prompter(), [&] {
        if (row < detail.rows.size())
            for (const char* column : {"券商代码", "资金帐号", "股东代码", "代码", "数量"})
                key.push_back(detail.text(row, column));
    });
    editor_->open_at(key);
}

// The order window on the current detail row.
void TForm7::process_order() {
    std::optional<shell::OrderRequest> request = order_request_for_current_row();
    if (!request) return;
    // When run_command reports false, the order window is left hidden.
    bool filled = run_command(session_->prompter(), [&] { order_window_->open(*request); });
    if (!filled) return;
    show_at(order_window_, {120, 30});
}

void TForm7::show_fund() {
    fund_->show();
    fund_->raise();
    fund_->activateWindow();
}

// The fund ledger window first, then its management window, as clicking both buttons would.
void TForm7::show_fund_management() {
    show_fund();
    fund_->show_management();
}

void TForm7::show_performance() { chart_->exec_over(this); }

// The analysis windows: each command opens a new one, closed with the main window.
void TForm7::show_statistics() {
    // Parented to this window, so it is deleted with the account's windows when this window
    // closes.
    auto* w = new TForm_tj(*session_, this);
    w->show();
}

void TForm7::show_optimisation() {
    run_command(session_->prompter(), [&] {
        auto* w = new TForm_yh1(*session_, this);
        w->show();
    });
}

// F8: the prices first (list prices from the stock list, then the holdings' prices from the
// list, revalued in the same transaction), then the fund's recalculation, so that the day's
// market row is written from the new total.
void TForm7::update_prices() {
    run_command(session_->prompter(), [&] {
        // with_revaluation wraps both price steps. List prices must be updated before holding
        // prices, which are read from the list.
        ledger::with_revaluation(session_->holdings(), [&] {
            session_->settings().update_list_prices();
            session_->settings().update_holding_prices();
        });
    });
    // A separate run_command, started after the price step returns. It recalculates from the
    // fund's last row.
    run_command(session_->prompter(), [&] { session_->fund().recalculate(session_->fund().last_row()); });
    reopen();
}

void TForm7::show_settings() { settings_->show_page(TForm_set::kTypes); }

void TForm7::show_exchange_quotes() {
    // A new window each time; its request for holding prices opens the settings window's codes
    // page.
    auto* window = new ExchangeQuoteWindow(*session_, this);
    connect(window, &ExchangeQuoteWindow::holding_prices_requested, this,
            [this] { settings_->show_page(TForm_set::kCodes); });
    window->show();
}

void TForm7::show_quote_update() {
    auto* window = new QuoteUpdateWindow(*session_, this);
    connect(window, &QuoteUpdateWindow::holdings_changed, this, &TForm7::reopen);
    window->show();
}

// quitting_ stays false, so closed(false) takes the user back to the login window.
void TForm7::log_out() { close(); }

void TForm7::quit() {
    // Must be set before close(), because closeEvent emits closed with its value.
    quitting_ = true;
    close();
}

void TForm7::show_topic(const char* topic) {
    run_command(session_->prompter(),
                [&] { show_help_topic(this, session_->prompter(), session_->installation_dir(), topic); });
}

void TForm7::show_help() { show_topic("mainform"); }

void TForm7::explain_buttons() { session_->prompter().inform(kButtonNote); }

void TForm7::manage_accounts() {
    if (session_->account_name() != tables::kOwnerAccount) {
        session_->prompter().inform(kOwnerOnly);
        return;
    }
    auto* accounts = new TForm_zh(session_->installation_dir(), session_->prompter(), session_->account_name(),
                                  [main = QPointer<TForm7>(this)] {
                                      if (main) main->close();
                                  });
    accounts->show();
}

void TForm7::show_transfer() {
    // Created on first use and then kept. If it is deleted, the QPointer goes null and the next
    // call creates it again.
    if (!transfer_) {
        transfer_ = new TForm_move(*session_, this);
        connect(transfer_, &TForm_move::changed, this, &TForm7::reopen);
    }
    transfer_->show();
    transfer_->raise();
    transfer_->activateWindow();
}

void TForm7::show_corporate_actions() {
    auto* actions = new TForm_sp(*session_, this);
    connect(actions, &TForm_sp::changed, this, &TForm7::reopen);
    actions->show();
}

void TForm7::show_broker_import() {
    auto* window = new TForm_import(*session_, this);
    connect(window, &TForm_import::changed, this, &TForm7::reopen);
    window->show();
}

void TForm7::show_year_report() { (new TForm_year_report(*session_, this))->show(); }

void TForm7::change_password() {
    auto* password = new TForm_kl(*session_, this);
    // A changed password logs out through the same path as the "退出系统" button.
    connect(password, &TForm_kl::password_changed, this, &TForm7::log_out);
    password->show();
}

// The copy runs with no table of the account open: this window and its session go first.
void TForm7::copy_files() {
    // The request and the prompter reference are taken before close(), because closeEvent resets
    // session_ and nothing can be read from it afterwards.
    shell::CopyRequest request{session_->installation_dir(),
                               session_->account_name(),
                               session_->data_dir().filename().string(),
                               {},
                               false,
                               true};
    Prompter& prompter = session_->prompter();
    // Answering no leaves the window and the session open.
    if (!prompter.ask_default_no(shell::kCopyClosesWindows)) return;
    close();
    (new TForm_copy(request, prompter))->show();
}

void TForm7::show_order_program_settings() {
    order_program_->show();
    order_program_->raise();
    order_program_->activateWindow();
}

void TForm7::start_order_program() { order_program_->start_program(); }

// The report file is report/report.txt in the account's data directory; the editor runs on
// its own and is not waited for.
void TForm7::edit_report() { edit_report_file(session_->prompter(), session_->data_dir()); }

// The account's windows go before the session they work on: first those that hold its
// tables, then the others, the stock list last.
void TForm7::close_account_windows() {
    // These are QPointers, so a window that is already gone is deleted as null and nothing
    // happens.
    delete order_window_;
    delete editor_;
    delete fund_;
    delete chart_;
    // Popup menus are also window children and must stay alive for the menu bar; the stock list is
    // handled separately below.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w != stock_codes_ && !qobject_cast<QMenu*>(w)) delete w;  // the account's other windows
    if (stock_codes_) {
        // Closed before it is deleted, so its own close handling runs first.
        stock_codes_->close();
        delete stock_codes_;
    }
    // The analysis windows (and the game windows they own) work on the session: they go with it.
    qDeleteAll(findChildren<TForm_tj*>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<TForm_yh1*>(Qt::FindDirectChildrenOnly));
}

// However the window is closed, the account's session ends with it, after the windows
// that work on its tables.
void TForm7::closeEvent(QCloseEvent* event) {
    // session_ is null after the first close, so a later close only accepts the event, and closed
    // is emitted once. The view goes before the session because it was built on the session's
    // database.
    if (session_) {
        close_account_windows();
        view_.reset();
        session_.reset();
        emit closed(quitting_);
    }
    // The close is always accepted, so nothing can refuse logging out here.
    event->accept();
}

}  // namespace durafin::app
