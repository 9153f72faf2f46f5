/*
 * Reads a broker's trade file or a futures statement, shows its records, and books or reconciles
 * them against the chosen broker code and fund account. read_file fills only one of trades_ and
 * statement_, chosen by looks_like_statement, and import and reconcile branch on which one is set.
 * The broker, account and shareholder lists are chained, each refill triggering the next. An
 * import first runs as a dry run and shows its outcomes, asks for consent, then writes for real. A
 * real import sets booked_, and the next close emits changed() once.
 */
#include "app/broker/import_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

#include "app/gui_prompter.h"
#include "app/models/query_model.h"
#include "app/shell/help_window.h"
#include "app/widgets/column_widths.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/broker/reconcile.h"
#include "core/broker/trade_record.h"
#include "core/common/display.h"

namespace durafin::app {

namespace {

using broker::Field;
using tables::Cell;

constexpr const char* kTopic = "broker_import";
constexpr const char* kNoFile = "请先选择并读入交割单或结算单文件。";
constexpr const char* kNoAccount = "请先选择券商代码和资金帐号。";

// A grid's columns: the names its result keeps and the titles it shows.
struct Columns {
    std::vector<std::string> names, titles;
};

// Keeps the column names with no rows, so an empty grid still shows its titles.
tables::QueryResult empty_result(const Columns& c) { return {c.names, {}}; }

// A missing number becomes an empty text cell, so the grid shows a blank rather than zero; text()
// shows "无" instead.
Cell number(const std::optional<double>& x) { return x ? Cell(*x) : Cell(std::string()); }
Cell text(const std::optional<double>& x, std::string (*show)(double)) { return x ? show(*x) : std::string("无"); }

void show_result(QTableView* grid, QueryModel* model, const tables::QueryResult& result, const Columns& c) {
    // The result keeps the names while the grid shows the titles; both lists must be in the same
    // order as each row's cells.
    model->set_result(result, c.titles);
    fit_columns(*grid);
}

QTableView* read_only_grid(QueryModel* model, const char* name) {
    QTableView* grid = row_grid(model, name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QGroupBox* titled(const char* title, QWidget* content, QWidget* below = nullptr) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    if (below) layout->addWidget(below);
    return box;
}

// The trade record's columns; the title of a field the file has names its column there.
struct RowField {
    std::optional<Field> field;
    const char* caption;
    const char* name;
};
// The order here must match the cell order trade_rows pushes, because the names and titles come
// from this table while the cells come from there.
constexpr RowField kRowFields[] = {
    {{}, "行", "line"},
    {Field::Date, "日期", "date"},
    {Field::Action, "业务", "action"},
    {Field::Code, "代码", "code"},
    {Field::Name, "名称", "name"},
    {Field::Quantity, "数量", "quantity"},
    {Field::Price, "价格", "price"},
    {Field::NetCash, "发生金额", "net_cash"},
    {Field::CashBalance, "资金余额", "cash_balance"},
    {Field::ShareBalance, "股份余额", "share_balance"},
    {Field::TradeId, "成交编号", "trade_id"},
    {Field::ContractId, "合同编号", "contract_id"},
};

// For a price found in column 5, the title reads "价格 ← " then the file's header and " (第5列)"; a
// field the file lacks, and the line entry, keep the bare caption.
std::string field_title(const broker::TradeFile& file, const RowField& f) {
    if (f.field)
        for (const broker::FieldColumn& c : file.columns)
            if (c.field == *f.field)
                return std::string(f.caption) + " ← " + c.header + " (第" + std::to_string(c.column) + "列)";
    return f.caption;
}

Columns trade_columns(const broker::TradeFile& file) {
    Columns c;
    for (const RowField& f : kRowFields) {
        c.names.push_back(f.name);
        c.titles.push_back(field_title(file, f));
    }
    return c;
}

tables::QueryResult trade_rows(const broker::TradeFile& file) {
    tables::QueryResult r = empty_result(trade_columns(file));
    // Twelve cells per row, in kRowFields order; the optional numbers go through number() so that
    // missing ones stay blank.
    for (const broker::TradeRow& t : file.rows)
        r.rows.push_back({std::int64_t{t.line}, t.date.iso(), t.action, t.code, t.name, number(t.quantity),
                          number(t.price), number(t.net_cash), number(t.cash_balance), number(t.share_balance),
                          t.trade_id, t.contract_id});
    return r;
}

// The ten names match the ten cells statement_rows pushes per trade.
const Columns kStatementColumns = {
    {"line", "date", "direction", "open", "contract", "price", "lots", "fee", "realized", "trade_id"},
    {"行", "成交日期", "买/卖", "开平", "合约", "成交价", "手数", "手续费", "平仓盈亏", "成交序号"}};

tables::QueryResult statement_rows(const broker::Statement& st) {
    tables::QueryResult r = empty_result(kStatementColumns);
    for (const broker::StatementTrade& t : st.trades)
        r.rows.push_back({std::int64_t{t.line}, t.date.iso(), std::string(t.buy ? "买" : "卖"),
                          std::string(t.open ? "开" : "平"), t.contract, t.price, t.lots, t.fee, number(t.realized),
                          t.trade_id});
    return r;
}

std::string layout_name(broker::FileLayout layout) {
    // Every enumerator returns inside the switch; the empty string is left for a value outside
    // them.
    switch (layout) {
        case broker::FileLayout::TabText: return "制表符分隔的文本";
        case broker::FileLayout::CommaText: return "逗号分隔的文本";
        case broker::FileLayout::SpaceText: return "空格对齐的文本";
        case broker::FileLayout::Xlsx: return "Excel工作簿(.xlsx)";
        case broker::FileLayout::Xls: return "旧版Excel工作簿(.xls)";
    }
    return "";
}

const Columns kOutcomeColumns = {{"line", "action", "code", "quantity", "price", "cash", "outcome", "wth", "note"},
                                 {"行", "业务", "代码", "数量", "价格", "金额", "结果", "委托号", "说明"}};

// For example booked 3, confirmed 1, skipped 0, cash rows 2 and unknown 0 give "新成交 3, 确认委托 1, 已记过
// 0, 资金变动 2, 未知业务 0".
std::string counts_text(const broker::ImportResult& r) {
    return "新成交 " + std::to_string(r.booked) + ", 确认委托 " + std::to_string(r.confirmed) + ", 已记过 " +
           std::to_string(r.skipped) + ", 资金变动 " + std::to_string(r.cash_rows) + ", 未知业务 " +
           std::to_string(r.unknown);
}

// Gaps and balance breaks share this grid: gaps leave the four balance columns empty, and breaks
// leave direction, quantity and price empty.
const Columns kDifferenceColumns = {
    {"kind", "line", "date", "code", "direction", "quantity", "price", "previous", "change", "expected", "found"},
    {"类别", "行", "日期", "代码", "方向", "数量", "价格", "上行余额", "变动", "应为", "文件写"}};

void add_gaps(tables::QueryResult& r, const char* kind, const std::vector<broker::TradeGap>& gaps) {
    for (const broker::TradeGap& g : gaps)
        r.rows.push_back({std::string(kind), g.line ? Cell(std::int64_t{*g.line}) : Cell(std::string()), g.date.iso(),
                          g.code, std::string(g.buy ? "买入" : "卖出"), g.quantity, g.price, std::string(),
                          std::string(), std::string(), std::string()});
}

// The date of the record's row at this line ("" when there is none).
std::string date_at(const broker::TradeFile& file, int line) {
    // Takes the first row with this line, searching from the start each time.
    for (const broker::TradeRow& t : file.rows)
        if (t.line == line) return t.date.iso();
    return "";
}

void add_breaks(tables::QueryResult& r, const broker::TradeFile& file,
                const std::vector<broker::BalanceBreak>& breaks) {
    for (const broker::BalanceBreak& b : breaks) {
        const bool cash = b.kind == broker::BalanceBreak::Kind::Cash;
        // show_money and show_quantity must share one signature for this to pick between them;
        // cash breaks show money, share breaks show quantities.
        auto show = cash ? show_money : show_quantity;
        r.rows.push_back({std::string(cash ? "资金余额不连续" : "股份余额不连续"), std::int64_t{b.line},
                          date_at(file, b.line), b.code, std::string(), std::string(), std::string(), show(b.previous),
                          show(b.change), show(b.expected), show(b.found)});
    }
}

const Columns kBalanceColumns = {{"item", "file", "book", "result"}, {"项目", "文件", "帐上", "结果"}};

// With no figure in the file the verdict is "无记录"; otherwise broker::money_agrees decides, with
// its own rule for nearly equal amounts.
std::string money_verdict(const std::optional<double>& file, double book) {
    if (!file) return "无记录";
    return broker::money_agrees(file, book) ? "一致" : "不符";
}

void add_positions(tables::QueryResult& r, const std::vector<broker::PositionCheck>& positions) {
    for (const broker::PositionCheck& p : positions)
        r.rows.push_back({p.code, text(p.file, show_quantity), show_quantity(p.book),
                          std::string(!p.file      ? "无记录"
                                      : p.agrees() ? "一致"
                                                   : "不符")});
}

}  // namespace

TForm_import::TForm_import(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      accounts_(session.orders(), session.holdings(), session.stocks(), session.clock()) {
    setObjectName("TForm_import");
    set_help_topic(this, kTopic);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("导入交割单和对帐");

    pages_ = new QTabWidget;
    pages_->setObjectName("pages");
    pages_->addTab(build_import_page(), "导入");
    pages_->addTab(build_reconcile_page(), "对帐");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_account());
    layout->addWidget(pages_, 1);
    layout->addLayout(button_row({command_button("帮助", "help", this, &TForm_import::show_help),
                                  command_button("关闭", "close", this, &QWidget::close)}));
    resize(1080, 680);
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
    // fill_brokers adds its items with signals blocked, so fill_accounts is called here once
    // instead of once for each broker added.
    fill_brokers();
    fill_accounts();
}

QWidget* TForm_import::build_account() {
    auto* box = new QGroupBox("文件和资金帐户");
    auto* grid = new QGridLayout(box);
    file_ = named_box("file");
    file_->setPlaceholderText("券商导出的交割单(.txt .csv .xls .xlsx)或期货结算单");
    // Enter in the file box reads the file just as the read button does.
    connect(file_, &QLineEdit::returnPressed, this, &TForm_import::read_file);
    grid->addWidget(new QLabel("文件："), 0, 0);
    grid->addWidget(file_, 0, 1, 1, 5);
    grid->addWidget(command_button("选择文件…", "choose", this, &TForm_import::choose_file), 0, 6);
    grid->addWidget(command_button("读文件", "read", this, &TForm_import::read_file), 0, 7);

    broker_ = named_list("qsdm");
    account_ = named_list("zjzh");
    shareholder_ = named_picker("gddm");
    shareholder_->setToolTip("文件中没有股东代码时使用; 文件有股东代码时以文件为准");
    // Changing the broker refills the accounts, which then refills the shareholder codes.
    connect(broker_, &QComboBox::currentIndexChanged, this, &TForm_import::fill_accounts);
    connect(account_, &QComboBox::currentIndexChanged, this, &TForm_import::fill_shareholders);
    grid->addWidget(new QLabel("券商代码："), 1, 0);
    grid->addWidget(broker_, 1, 1);
    grid->addWidget(new QLabel("资金帐号："), 1, 2);
    grid->addWidget(account_, 1, 3);
    grid->addWidget(new QLabel("股东代码："), 1, 4);
    grid->addWidget(shareholder_, 1, 5);
    layout_ = named_label("layout", "还没有读入文件");
    grid->addWidget(layout_, 2, 0, 1, 8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    return box;
}

QWidget* TForm_import::build_import_page() {
    rows_ = new QueryModel(this);
    rows_->set_figure("price", Figure::SharePrice);
    // One model serves both file kinds: net_cash and cash_balance are trade file columns, while
    // fee and realized are statement columns.
    for (const char* money : {"net_cash", "cash_balance", "fee", "realized"}) rows_->set_figure(money, Figure::Money);
    outcomes_ = new QueryModel(this);
    counts_ = named_label("counts");
    auto* buttons = new QHBoxLayout;
    add_command(buttons, "预览", "preview", this, &TForm_import::preview, "算出导入的结果, 不写入");
    add_command(buttons, "导入", "import", this, &TForm_import::import, "把文件记入所选资金帐户");
    buttons->addStretch(1);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(titled("文件中的记录 (列标题: 字段 ← 文件的列)", read_only_grid(rows_, "rows")), 1);
    layout->addLayout(buttons);
    layout->addWidget(titled("导入结果", read_only_grid(outcomes_, "outcomes"), counts_), 1);
    return page;
}

QWidget* TForm_import::build_reconcile_page() {
    differences_ = new QueryModel(this);
    balances_ = new QueryModel(this);
    verdict_ = named_label("verdict");
    auto* top = new QHBoxLayout;
    add_command(top, "对帐", "reconcile", this, &TForm_import::reconcile, "比较文件和帐上的记录, 不写入");
    top->addWidget(verdict_, 1);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(titled("差异", read_only_grid(differences_, "differences")), 1);
    layout->addWidget(titled("资金和持仓", read_only_grid(balances_, "balances")), 1);
    return page;
}

QTableView* TForm_import::grid(const char* name) const { return findChild<QTableView*>(name); }

QString TForm_import::label(const char* name) const {
    auto* l = findChild<QLabel*>(name);
    // A missing label gives an empty text instead of a crash.
    return l ? l->text() : QString();
}

void TForm_import::fill_brokers() {
    std::vector<std::string> brokers;
    run_command(session_.prompter(), [&] { brokers = accounts_.brokers(); });
    // Blocked so that adding brokers does not run fill_accounts for each one; the constructor
    // calls it afterwards.
    QSignalBlocker quiet(broker_);
    for (const std::string& b : brokers) broker_->addItem(q(b));
}

void TForm_import::fill_accounts() {
    std::vector<std::string> accounts;
    run_command(session_.prompter(), [&] { accounts = accounts_.accounts(s(broker_->currentText())); });
    {
        // The account list is refilled with signals blocked, then fill_shareholders is called once
        // explicitly.
        QSignalBlocker quiet(account_);
        account_->clear();
        for (const std::string& a : accounts) account_->addItem(q(a));
    }
    fill_shareholders();
}

void TForm_import::fill_shareholders() {
    std::vector<std::string> codes;
    run_command(session_.prompter(),
                [&] { codes = accounts_.shareholder_codes(s(broker_->currentText()), s(account_->currentText())); });
    shareholder_->clear();
    // The empty first entry is selected, so by default options() passes an empty shareholder code.
    shareholder_->addItem("");
    for (const std::string& c : codes) shareholder_->addItem(q(c));
    shareholder_->setCurrentIndex(0);
}

void TForm_import::choose_file() {
    const QString path = QFileDialog::getOpenFileName(this, "选择交割单或结算单文件", file_->text(),
                                                      "交割单和结算单 (*.txt *.csv *.xls *.xlsx *.TXT *.CSV *.XLS "
                                                      "*.XLSX);;所有文件 (*)");
    // A cancelled dialog returns an empty path and changes nothing; a chosen file is read at once.
    if (path.isEmpty()) return;
    file_->setText(path);
    read_file();
}

// Leaves each result grid with its titles and no rows, and empties the count and verdict labels.
void TForm_import::clear_results() {
    outcomes_->set_result(empty_result(kOutcomeColumns), kOutcomeColumns.titles);
    differences_->set_result(empty_result(kDifferenceColumns), kDifferenceColumns.titles);
    balances_->set_result(empty_result(kBalanceColumns), kBalanceColumns.titles);
    counts_->clear();
    verdict_->clear();
}

void TForm_import::read_file() {
    // Both optionals are cleared before reading, so a failed read leaves no earlier file behind to
    // import or reconcile.
    trades_.reset();
    statement_.reset();
    clear_results();
    rows_->set_result({});
    layout_->setText("还没有读入文件");
    const std::string path = trimmed(file_->text());
    // An empty path only shows the message; no read is tried.
    if (path.empty()) return session_.prompter().inform(kNoFile);
    QTableView* rows = grid("rows");
    run_command(session_.prompter(), [&] {
        if (broker::looks_like_statement(path)) {
            // The optional is assigned only after the read returns, so a read that throws leaves
            // it empty.
            statement_ = broker::read_statement(path);
            show_result(rows, rows_, statement_rows(*statement_), kStatementColumns);
            layout_->setText(q("期货结算单, " + statement_->encoding + ", 日期 " + statement_->date.iso() + ", 成交 " +
                               std::to_string(statement_->trades.size()) + " 笔"));
        } else {
            trades_ = broker::read_trade_file(path);
            show_result(rows, rows_, trade_rows(*trades_), trade_columns(*trades_));
            // The encoding is shown only when the reader reports one.
            const std::string encoding = trades_->encoding.empty() ? "" : ", " + trades_->encoding;
            layout_->setText(q(layout_name(trades_->layout) + encoding + ", 表头在第" +
                               std::to_string(trades_->header_line) + "行, " + std::to_string(trades_->rows.size()) +
                               " 条记录"));
        }
    });
}

broker::ImportOptions TForm_import::options(bool dry_run) const {
    broker::ImportOptions o;
    const broker::FundAccountKey account = fund_account();
    o.qsdm = account.qsdm;
    o.zjzh = account.zjzh;
    // The trimmed text of the shareholder box; the tooltip says a code in the file takes
    // precedence.
    o.gddm = trimmed(shareholder_->currentText());
    o.dry_run = dry_run;
    return o;
}

broker::FundAccountKey TForm_import::fund_account() const {
    return {trimmed(broker_->currentText()), trimmed(account_->currentText())};
}

void TForm_import::check_ready() {
    // Both checks come before anything reads trades_ or statement_, and check_ready only runs
    // inside run_command.
    if (!has_file()) stop_with(session_.prompter(), kNoFile);
    const broker::FundAccountKey account = fund_account();
    if (account.qsdm.empty() || account.zjzh.empty()) stop_with(session_.prompter(), kNoAccount);
}

broker::ImportResult TForm_import::run_import(const broker::ImportOptions& options) {
    check_ready();
    // A new Importer is made for each run, over the session's database, lookups, stocks, holdings
    // and clock.
    broker::Importer importer(session_.db(), session_.lookups(), session_.stocks(), session_.holdings(),
                              session_.clock());
    // The trade file is used when present, otherwise the statement.
    return trades_ ? importer.run(*trades_, options) : importer.run(*statement_, options);
}

void TForm_import::show_outcomes(const broker::ImportResult& result, const char* heading) {
    tables::QueryResult r = empty_result(kOutcomeColumns);
    for (const broker::ImportedRow& row : result.rows)
        r.rows.push_back({std::int64_t{row.line}, row.action, row.code, number(row.quantity), number(row.price),
                          number(row.cash), broker::outcome_caption(row.outcome), row.wth, row.note});
    // The number formats are set on each call, before the result is shown.
    outcomes_->set_figure("price", Figure::SharePrice);
    outcomes_->set_figure("cash", Figure::Money);
    show_result(grid("outcomes"), outcomes_, r, kOutcomeColumns);
    counts_->setText(q(heading + counts_text(result)));
}

void TForm_import::preview() {
    clear_results();
    // A dry run only: the outcomes and counts are shown and nothing is written.
    run_command(session_.prompter(), [&] { show_outcomes(run_import(options(true)), "预览 (未写入): "); });
}

void TForm_import::import() {
    clear_results();
    // The real options are read before the dry run, and the confirmation names the broker code and
    // account they hold.
    const broker::ImportOptions real = options(false);
    run_command(session_.prompter(), [&] {
        const broker::ImportResult planned = run_import(options(true));
        show_outcomes(planned, "预览 (未写入): ");
        // Declining leaves only the dry run's outcomes on screen.
        if (!session_.prompter().ask("把文件导入 " + real.qsdm + " " + real.zjzh + " 吗？\n" + counts_text(planned)))
            return;
        show_outcomes(run_import(real), "已导入: ");
        // Set only after the real run returns, so closeEvent reports a change only when one was
        // written.
        booked_ = true;
    });
}

void TForm_import::show_trade_reconciliation() {
    const broker::Reconciliation r = broker::reconcile(session_.db(), fund_account(), *trades_);
    tables::QueryResult diffs = empty_result(kDifferenceColumns);
    // The difference grid gathers trades in the file but not the book, trades in the book but not
    // the file, and breaks in the file's running balances.
    add_gaps(diffs, "文件有帐上无", r.missing_in_book);
    add_gaps(diffs, "帐上有文件无", r.missing_in_file);
    add_breaks(diffs, *trades_, r.balance_breaks);
    differences_->set_figure("price", Figure::SharePrice);
    show_result(grid("differences"), differences_, diffs, kDifferenceColumns);

    tables::QueryResult balances = empty_result(kBalanceColumns);
    // The cash row comes first, then one row per position.
    balances.rows.push_back({std::string("资金余额"), text(r.file_cash, show_money), show_money(r.book_cash),
                             money_verdict(r.file_cash, r.book_cash)});
    add_positions(balances, r.positions);
    show_result(grid("balances"), balances_, balances, kBalanceColumns);
    verdict_->setText(r.agrees() ? "一致" : "有差异");
}

void TForm_import::show_statement_reconciliation() {
    const broker::StatementReconciliation r = broker::reconcile(session_.db(), fund_account(), *statement_);
    // A statement yields no difference rows, so its grid is emptied.
    differences_->set_result(empty_result(kDifferenceColumns), kDifferenceColumns.titles);
    tables::QueryResult balances = empty_result(kBalanceColumns);
    balances.rows.push_back(
        {std::string("期末结存 / 帐上现金"), text(r.file_closing, show_money), show_money(r.book_cash), std::string()});
    balances.rows.push_back({std::string("客户权益"), text(r.file_equity, show_money), show_money(r.book_equity),
                             money_verdict(r.file_equity, r.book_equity)});
    add_positions(balances, r.positions);
    show_result(grid("balances"), balances_, balances, kBalanceColumns);
    // Besides the comparison with the book, the label shows whether the statement balances in
    // itself: its expected closing balance, the closing balance it states, and whether they agree.
    verdict_->setText(q(std::string(r.agrees() ? "一致" : "有差异") + "    结算单自身: 应为 " +
                        show_money(r.balance.expected) + ", 期末结存 " + show_money(r.balance.found) +
                        (r.balance.holds ? ", 平衡" : ", 不平衡")));
}

void TForm_import::reconcile() {
    // Reconciling only compares the file with the records and writes nothing.
    clear_results();
    run_command(session_.prompter(), [&] {
        check_ready();
        if (trades_) show_trade_reconciliation();
        else show_statement_reconciliation();
    });
}

void TForm_import::show_help() { show_help_topic(this, session_.prompter(), session_.installation_dir(), kTopic); }

void TForm_import::closeEvent(QCloseEvent* event) {
    // changed() is emitted at most once per close, and only after a real import; the flag is then
    // reset.
    if (booked_) emit changed();
    booked_ = false;
    QWidget::closeEvent(event);
}

}  // namespace durafin::app
