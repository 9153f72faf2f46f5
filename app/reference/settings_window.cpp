/*
 * Builds the settings dialog, which has five tab pages: types, codes and prices, brokers, code
 * ranges to types, and currencies with their accounts. add_grid gives each table its own cursor
 * and TableModel, bound to a view and owned through grids_. Every table command goes through
 * run(), which first commits all pending grid edits. It then runs the Settings operation, wrapped
 * in a holdings revaluation when asked, reloads every grid and announces changed holdings. The
 * types page's check box follows the types grid's current row through show_type_option. hideEvent
 * writes pending edits and recalculates the holdings when their totals are out of date.
 */
#include "app/reference/settings_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/reference/margin_window.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/common/text.h"
#include "core/ledger/revaluation.h"
#include "core/reference/type_options.h"

namespace durafin::app {

using reference::Settings;

namespace {

// Placed beside the grid of every table built with shared set to true.
constexpr const char* kShared = "<-多管理帐户公用文件";

}  // namespace

// model is declared after cursor, so it is destroyed first; the model refers to the cursor and
// must not outlive it.
struct TForm_set::Grid {
    std::string table;
    std::unique_ptr<tables::Table> cursor;
    std::unique_ptr<TableModel> model;
    QTableView* view = nullptr;
    bool shared = false;
};

TForm_set::TForm_set(shell::Session& session, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint), session_(session) {
    setObjectName("TForm_set");
    set_help_topic(this, "setform");
    setWindowTitle("设置证券类型和代码等窗口");
    pages_ = new QTabWidget;
    pages_->setObjectName("pages");

    // The "lx" table in its own order, with shared set to true.
    Grid* types = add_grid("lx", "",
                           {{"Lx", "类型码"},
                            {"Lxm", "类型名"},
                            {"Zk_rate", "折扣率"},
                            {"Sxf_rate", "手续费"},
                            {"Yhs_rate", "印花税"},
                            {"Bzj_rate", "保证金比率"},
                            {"Oversell", "可卖空"}},
                           true);
    // Each click opens a new calculator for the current row's Lx. Once that calculator stores,
    // every grid is reloaded so the new margin ratio shows.
    QWidget* margin = button("计算保证金比率", "margin", "", [this, types] {
        const QModelIndex at = types->view->currentIndex();
        if (!at.isValid()) return;
        TForm_bzj* calculator = open_margin_calculator(session_, types->model->record(at.row()).text("Lx"), this);
        connect(calculator, &TForm_bzj::stored, this, &TForm_set::reload);
    });
    types_ = types;
    dividend_tax_ = new QCheckBox(reference::kDividendTaxByHolding);
    dividend_tax_->setObjectName("dividend_tax_by_holding");
    dividend_tax_->setToolTip("光标所在类型的现金红利派发时不扣税, 卖出时按持股期限扣税");
    // Moving the current row of the types grid refreshes the check box for the type now under the
    // cursor.
    connect(types->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TForm_set::show_type_option);
    connect(dividend_tax_, &QCheckBox::clicked, this, &TForm_set::set_type_option);
    // Sets the check box's first state before any row is current, which leaves it disabled.
    show_type_option();
    pages_->addTab(build_page({types}, {dividend_tax_,
                                        button("补充和更新   ", "update_types", "用本窗口数据更新持仓文件中类型名",
                                               [this] { run([](Settings& s) { s.update_types(); }, true); }),
                                        button("从持仓文件追加", "append_types", "插入持仓文件中本窗口没有的类型",
                                               [this] { run([](Settings& s) { s.append_types(); }, false); }),
                                        margin, help_button("setform"), close_button()}),
                   "类型名表");

    Grid* codes = add_grid("code_n_p", "CODE", {{"CODE", "代码"}, {"NAME", "名称"}, {"PRICE2", "最近价"}}, true);
    pages_->addTab(
        build_page({codes},
                   {button("从持仓文件追加", "append_codes", "插入持仓文件中本窗口没有的股票数据",
                           [this, codes] {
                               // append_codes is given the address of zero. After the reload,
                               // every row whose id equals zero's value is made current in turn,
                               // so the last such row ends up current.
                               std::int64_t zero = 0;
                               run([&](Settings& s) { s.append_codes(&zero); }, false);
                               for (int row = 0; row < codes->model->rowCount(); ++row)
                                   if (codes->model->record(row).row_id() == zero)
                                       codes->view->setCurrentIndex(codes->model->index(row, 0));
                           }),
                    button("从持仓文件再生", "regenerate_codes",
                           "清除本窗口记录,并插入持仓文件中的股票数据; 注意其他管理帐户可能用到其他股票数据",
                           [this] { run([](Settings& s) { s.regenerate_codes(); }, false); }),
                    button("改持仓文件价格", "holding_prices", "用本窗口数据更新持仓文件中股票名和当前价(价格2)",
                           [this] { run([](Settings& s) { s.update_holding_prices(); }, true); }),
                    button("据总表更新价格", "list_prices",
                           "总表即所有股票代码价格表，来自更新行情数据窗口的－读所有股票价格－操作;类似于用F8更新",
                           [this] { run([](Settings& s) { s.update_list_prices(); }, true); }),
                    help_button("set_stock"), close_button()}),
        "代码价格表");

    Grid* brokers = add_grid("qs", "", {{"Qsdm", "券商代码"}, {"Qs", "券商"}}, true);
    pages_->addTab(build_page({brokers}, {button("从持仓文件追加", "append_brokers", "",
                                                 [this] { run([](Settings& s) { s.append_brokers(); }, false); }),
                                          button("补充券商名   ", "broker_names", "用本窗口数据更新持仓文件中券商名",
                                                 [this] { run([](Settings& s) { s.update_broker_names(); }, true); }),
                                          button("从持仓文件再生", "regenerate_brokers", "",
                                                 [this] { run([](Settings& s) { s.regenerate_brokers(); }, false); }),
                                          help_button("set_qs"), close_button()}),
                   "券商代码表");

    // Rows ordered by the ORDER field.
    Grid* ranges = add_grid(
        "code_to_lx", "ORDER",
        {{"Order", "匹配序号"}, {"Code1", "起始代码"}, {"Code2", "终止代码"}, {"Lx", "类型代码"}, {"Lxm", "类型名"}},
        true);
    pages_->addTab(
        build_page({ranges}, {button("从持仓追加类型", "append_range_types", "",
                                     [this] { run([](Settings& s) { s.append_range_types(); }, false); }),
                              button("补持仓纪录类型", "holding_types", "用本窗口代码范围更新持仓文件中股票类型",
                                     [this] { run([](Settings& s) { s.update_holding_types(); }, true); }),
                              help_button("set_code_lx"), close_button()}),
        "代码->类型表");

    // Neither currency table is shared, so neither gets the kShared label.
    Grid* currencies =
        add_grid("bi", "", {{"Code", "代码"}, {"Name", "货币名"}, {"Rate", "相对比例"}, {"Now", "结算货币"}}, false);
    Grid* accounts = add_grid("zh_bi", "", {{"Qsdm", "券商代码"}, {"Zjzh", "资金帐号"}, {"Bicode", "货币代码"}}, false);
    // Passed to build_page as `top`, so it appears in a labelled row above the two currency grids.
    settlement_ = new QLabel;
    settlement_->setObjectName("settlement");
    pages_->addTab(
        build_page({currencies, accounts},
                   {button("更改结算货币为光标所指", "settlement_currency", "", [this] { make_settlement_currency(); }),
                    button("从持仓文件追加帐户", "append_accounts", "",
                           [this] { run([](Settings& s) { s.append_accounts(); }, false); }),
                    button("更新持仓文件货币比率", "currency_rates", "",
                           [this] { run([](Settings& s) { s.update_currency_rates(); }, true); }),
                    button("从持仓文件再生", "regenerate_accounts", "",
                           [this] { run([](Settings& s) { s.regenerate_accounts(); }, false); }),
                    help_button("bi"), close_button()},
                   settlement_),
        "货币定义");

    // The topics are matched to the tabs in the order they were added, so this list must follow
    // the addTab calls above.
    set_page_topics(pages_, {"setform", "set_stock", "set_qs", "set_code_lx", "bi"});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    show_settlement();
    resize(680, 460);
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
}

// Defined here, where Grid is a complete type, so the unique_ptrs in grids_ can delete it.
TForm_set::~TForm_set() = default;

TForm_set::Grid* TForm_set::add_grid(const char* table, const char* order, std::vector<TableModel::Column> columns,
                                     bool shared) {
    auto g = std::make_unique<Grid>();
    g->table = table;
    g->shared = shared;
    // Each grid gets its own cursor on `table` in `order`. An empty order is passed straight to
    // tables::Table.
    g->cursor = std::make_unique<tables::Table>(session_.db(), table, order);
    g->model = std::make_unique<TableModel>(*g->cursor, session_.db(), session_.prompter(), std::move(columns));
    g->view = grid_view(table);
    bind_grid(*g->view, *g->model);
    g->view->horizontalHeader()->setStretchLastSection(true);
    // Each Grid lives on the heap, so pointers returned earlier, such as types_, stay valid when
    // grids_ grows.
    grids_.push_back(std::move(g));
    return grids_.back().get();
}

QWidget* TForm_set::button(const char* caption, const char* name, const char* hint, std::function<void()> command) {
    return command_button(caption, name, this, std::move(command), hint);
}

QWidget* TForm_set::help_button(const char* topic) {
    // The temporary name string lives until the end of this full expression, and command_button
    // receives it within that time. topic is captured as a pointer, so it must be a literal or
    // live as long as the window.
    return button("帮助", (std::string("help_") + topic).c_str(), "", [this, topic] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), topic); });
    });
}

QWidget* TForm_set::close_button() {
    return button("关闭", "close", "", [this] { close(); });
}

// A page: its grids (a shared table marked as such) beside a column of buttons.
QWidget* TForm_set::build_page(const std::vector<Grid*>& grids, const std::vector<QWidget*>& buttons, QWidget* top) {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    if (top) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel("当前结算货币为:"));
        row->addWidget(top);
        row->addStretch();
        left->addLayout(row);
    }
    for (Grid* g : grids) {
        auto* row = new QHBoxLayout;
        row->addWidget(g->view, 1);
        // Aligned to the top so that the label stays beside the grid's header and does not sit at
        // the grid's middle.
        if (g->shared) row->addWidget(new QLabel(kShared), 0, Qt::AlignTop);
        // Each grid has a stretch of 1, so the two grids on the currency page share the height
        // equally.
        left->addLayout(row, 1);
    }
    layout->addLayout(left, 1);
    auto* column = new QVBoxLayout;
    for (QWidget* b : buttons) column->addWidget(b);
    column->addStretch();
    layout->addLayout(column);
    return page;
}

// Returns the view of the first grid over `table`, or nullptr when no grid uses that table.
QTableView* TForm_set::grid(const char* table) const {
    for (const auto& g : grids_)
        if (g->table == table) return g->view;
    return nullptr;
}

QString TForm_set::settlement_label() const { return settlement_->text(); }

void TForm_set::show_settlement() {
    reference::Lookups& l = session_.lookups();
    settlement_->setText(QString::fromStdString(l.settlement_currency() + " " + l.settlement_currency_name()));
}

// Reloading a model writes its pending edit first. The label and check box are then refreshed from
// the data just read.
void TForm_set::reload() {
    for (const auto& g : grids_) g->model->reload();
    show_settlement();
    show_type_option();
}

// The type under the cursor of the types page (empty on a new row not yet typed).
std::string TForm_set::current_type() const {
    const QModelIndex at = types_->view->currentIndex();
    return at.isValid() ? trim(types_->model->record(at.row()).text("Lx")) : "";
}

void TForm_set::show_type_option() {
    const std::string lx = current_type();
    // With no type under the cursor the box is disabled and unchecked.
    dividend_tax_->setEnabled(!lx.empty());
    dividend_tax_->setChecked(!lx.empty() && reference::dividend_tax_by_holding(session_.db(), lx));
}

void TForm_set::set_type_option(bool on) {
    const std::string lx = current_type();
    // Afterwards the stored value is read back, so the box shows what was saved, or the old value
    // when setting it failed.
    if (!lx.empty())
        run_command(session_.prompter(), [&] { reference::set_dividend_tax_by_holding(session_.db(), lx, on); });
    show_type_option();
}

// Commits every grid first, so the Settings operation sees what was typed. A commit that fails has
// shown its message and dropped its edit.
void TForm_set::run(const std::function<void(Settings&)>& command, bool revalues) {
    for (const auto& g : grids_) g->model->commit();
    run_command(session_.prompter(), [&] {
        // When revalues is set, the command runs inside ledger::with_revaluation over the
        // session's holdings.
        if (revalues) ledger::with_revaluation(session_.holdings(), [&] { command(session_.settings()); });
        else command(session_.settings());
    });
    // The grids are reloaded even when the command failed. holdings_changed is then emitted for
    // every revaluing command, whether or not it succeeded.
    reload();
    if (revalues) emit holdings_changed();
}

void TForm_set::make_settlement_currency() {
    Grid* currencies = nullptr;
    for (const auto& g : grids_)
        if (g->table == "bi") currencies = g.get();
    // Nothing happens unless a row of the currency grid is current.
    const QModelIndex at = currencies->view->currentIndex();
    if (!at.isValid()) return;
    const std::int64_t row = currencies->model->record(at.row()).row_id();
    // Passes the row's id, so the settlement currency follows the row the cursor is on; a row
    // still being appended has id 0.
    run([row](Settings& s) { s.make_settlement_currency(row); }, true);
}

// Shows the page without blocking; exec_page shows it modally. Both reload first so the grids show
// current data, and both use `page` as a tab index, so Page values must follow the tab order.
void TForm_set::show_page(Page page) {
    reload();
    pages_->setCurrentIndex(page);
    show();
    raise();
    activateWindow();
}

void TForm_set::exec_page(Page page) {
    reload();
    pages_->setCurrentIndex(page);
    exec();
}

// Closing (the close button, Esc, the end of a modal showing) recalculates the holdings
// when their totals are out of date.
void TForm_set::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Hides caused by the window system, such as minimizing, are spontaneous and skipped. Only
    // hides made by the application write edits and recalculate.
    if (event->spontaneous()) return;
    for (const auto& g : grids_) g->model->commit();
    // up_calc runs only when the totals are out of date, and holdings_changed is emitted only
    // after it runs.
    if (session_.holdings().totals_out_of_date()) {
        run_command(session_.prompter(), [&] { session_.holdings().up_calc(); });
        emit holdings_changed();
    }
}

}  // namespace durafin::app
