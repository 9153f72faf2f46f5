/*
 * Fund management window: a set of tabbed pages over the fund's investors, commissions, investment
 * types, fund accounts, report settings, address book and returns. Showing the window recalculates
 * the fund through fund::calc and then rebuilds every listing in reopen; each command that changes
 * data runs under run_command and calls reopen afterwards, so all grids stay consistent with one
 * another. The display choice in display_ filters both the investor listings and the printed
 * reports. Reports are sent through print_report and the cash dialog is run through
 * run_cash_window; both are std::function members set in the constructor and can be replaced.
 */
#include "app/fund/management_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/fund/commission_page.h"
#include "app/fund/fund_grids.h"
#include "app/fund/in_out_window.h"
#include "app/fund/investment_type_page.h"
#include "app/fund/returns_page.h"
#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/delete_question.h"
#include "app/widgets/report_editor.h"
#include "core/common/display.h"
#include "core/common/text.h"
#include "core/common/text_report.h"
#include "core/fund/address_book.h"
#include "core/fund/fund_reports.h"
#include "core/fund/investment_types.h"
#include "core/fund/statements.h"
#include "core/fund/valuation.h"
#include "core/fund/withdrawals.h"
#include "core/tables/catalogue.h"
#include "render/line_printer.h"

namespace durafin::app {

namespace {

// Column titles, in the order of the columns the investor summary listing returns.
const std::vector<std::string> kSummaryTitles = {"代码", "姓名",   "类型",  "投资数", "最终价值",
                                                 "股数", "买均价", "增值%", "可取数"};
const std::vector<std::string> kDetailTitles = {"日期", "代码", "名称",   "类型",   "投资数",   "市值",
                                                "股数", "买价", "最终价", "增值%",  "可取资金", "撤资序号",
                                                "深指", "沪指", "注释",   "券商码", "资金帐号"};
const std::vector<std::string> kAddressTitles = {"代码", "姓名",         "介绍人", "奖励比例",
                                                 "电话", "BB,Fax,Email", "邮码",   "地址"};
// The money movements of one fund account, as its page lists them.
const std::vector<std::string> kMovementColumns = {"dt", "name", "input", "price", "note"};
const std::vector<std::string> kMovementTitles = {"日期", "投资人", "投入金额", "价格", "注释"};
constexpr const char* kPrintOrFile = "打印到打印机(按Yes)还是文件中(按No)？";
constexpr const char* kDeleteAddressQuestion = "删除这个投资人的通讯录记录吗？";

// A listing whose first column is the row id, turned to the pages' grids' form: row id last.
tables::QueryResult row_id_last(tables::QueryResult r) {
    // Rotating left by one moves the first element to the end, so columns {id, a, b} become {a, b,
    // id}. Every row is rotated the same way, so cells stay under their columns. The listing must
    // have at least one column.
    std::rotate(r.columns.begin(), r.columns.begin() + 1, r.columns.end());
    for (std::vector<tables::Cell>& row : r.rows) std::rotate(row.begin(), row.begin() + 1, row.end());
    return r;
}

// The named columns of a listing, in that order.
tables::QueryResult only_columns(const tables::QueryResult& r, const std::vector<std::string>& names) {
    // For example, names {"dt", "name"} keep only those two cells of each row, in that order, and
    // the result is titled with them.
    tables::QueryResult out;
    out.columns = names;
    for (const std::vector<tables::Cell>& row : r.rows) {
        std::vector<tables::Cell>& kept = out.rows.emplace_back();
        for (const std::string& name : names) kept.push_back(row.at(static_cast<size_t>(r.column_index(name))));
    }
    return out;
}

void print_to_printer(QWidget* parent, const std::vector<std::string>& lines) {
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    // Nothing is printed if the dialog is cancelled.
    if (dialog.exec() == QDialog::Accepted) render::print_lines(printer, lines);
}

}  // namespace

TForm_fundreport::TForm_fundreport(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TForm_fundreport");
    setWindowTitle("基金管理窗口");
    pages_ = new QTabWidget;
    pages_->setObjectName("pages");
    types_ = new TypePage(session_);
    commission_ = new CommissionPage(session_);
    // The order of addTab sets the page indexes: the investors page is index 0, which the booked
    // handler and the help topics below rely on.
    pages_->addTab(investors_page(), "各投资人报告");
    pages_->addTab(commission_, kCommissionPageCaption);
    pages_->addTab(types_, kTypePageCaption);
    pages_->addTab(accounts_page(), "各资金帐户报告");
    pages_->addTab(settings_page(), "投资报告单定义");
    pages_->addTab(address_page(), "投资人通讯录");
    pages_->addTab(new ReturnsPage(session_), kReturnsPageCaption);
    set_help_topic(this, "fundreport");
    // The topics are matched to pages by position, so this list follows the first six tabs in
    // order.
    set_page_topics(pages_, {"fundreport", "tich", "investtype", "accountreport", "reportformat", "communication"});
    connect(commission_, &CommissionPage::booked, this, [this] {
        reopen();
        // After a commission is booked the listings are rebuilt and the investors page is brought
        // forward.
        pages_->setCurrentIndex(0);
    });
    int last_page = 0;
    // The lambda keeps its own copy of last_page between calls, so it knows which page is being
    // left. The types page is told when it is left, and the copy starts at 0, the first tab.
    connect(pages_, &QTabWidget::currentChanged, this, [this, last_page](int page) mutable {
        if (pages_->widget(last_page) == types_) types_->leave_page();
        last_page = page;
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    // An empty stem prints directly; any other stem first asks whether to print or save to a file
    // named from that stem.
    print_report = [this](const std::vector<std::string>& lines, const std::string& stem) {
        if (stem.empty()) print_to_printer(this, lines);
        else print_or_save(lines, stem);
    };
    // By default the cash dialog is shown modally, and cash_in_out waits for it to close.
    run_cash_window = [](QDialog& window) { window.exec(); };
    resize(1000, 650);
}

QWidget* TForm_fundreport::investors_page() {
    auto* page = new QWidget;
    choice_ = named_list("display");
    for (const char* caption : fund::kDisplayCaptions) choice_->addItem(caption);
    // The entry index is cast straight to fund::Display, so the captions must be in the enum's
    // order.
    connect(choice_, &QComboBox::activated, this, [this](int i) { set_display(static_cast<fund::Display>(i)); });
    auto* search = named_box("search");
    // Each keystroke searches, but only a whole code equal to the trimmed text selects an
    // investor.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { find_investor(t.toStdString()); });
    summary_ = row_grid(&summary_model_, "summary");
    detail_ = row_grid(&detail_model_, "detail");
    connect(summary_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { show_detail(); });
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("显示打印选择"));
    top->addWidget(choice_);
    top->addWidget(new QLabel("按拼音码找投资人:"));
    top->addWidget(search);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    add_command(buttons, "撤资处理", "settle", this, &TForm_fundreport::settle);
    add_command(buttons, "帐户资金进出", "cash", this, &TForm_fundreport::cash_in_out);
    add_command(buttons, "打印投资单据", "voucher", this, &TForm_fundreport::print_voucher);
    add_command(buttons, "打印阶段报告", "statement", this, &TForm_fundreport::print_statement);
    add_command(buttons, "打印总报表", "summary_report", this, &TForm_fundreport::print_summary);
    add_command(buttons, "打印设置", "print_setup", this, &TForm_fundreport::print_setup);
    add_command(buttons, "帮助", "help", this, [this] { help("fundreport"); });
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(new QLabel("目录"));
    layout->addWidget(summary_, 1);
    layout->addWidget(new QLabel("明细"));
    layout->addWidget(detail_, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TForm_fundreport::accounts_page() {
    auto* page = new QWidget;
    accounts_ = row_grid(&accounts_model_, "accounts");
    holdings_ = row_grid(&holdings_model_, "holdings");
    movements_ = row_grid(&movements_model_, "movements");
    movements_model_.set_figure("input", Figure::Money);
    connect(accounts_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While reopen refills the grids this is suppressed, so the account figures are computed
        // once at its end.
        if (!reopening_) show_account();
    });
    connect(holdings_, &QTableView::clicked, this, [this](const QModelIndex& at) {
        const tables::QueryResult& h = holdings_model_.result();
        const size_t row = holdings_model_.source_row(at.row());
        const tables::QueryResult& a = accounts_model_.result();
        // An account is matched by both broker code and account number after trimming. The loop
        // does not stop, so the last match becomes current.
        for (size_t i = 0; i < a.rows.size(); ++i)
            if (trim(a.text(i, "qsdm")) == trim(h.text(row, "qsdm")) &&
                trim(a.text(i, "zjzh")) == trim(h.text(row, "zjzh")))
                accounts_->setCurrentIndex(accounts_model_.index(accounts_model_.view_row(i), 0));
    });
    account_lines_ = named_label("account_lines");
    account_detail_ = new QCheckBox("打印左边详细记录");
    account_detail_->setChecked(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(account_detail_);
    add_command(buttons, "打印报告", "account_report", this, &TForm_fundreport::print_account);
    add_command(buttons, "帮助", "account_help", this, [this] { help("accountreport"); });
    buttons->addStretch(1);
    auto* grids = new QHBoxLayout;
    grids->addWidget(accounts_, 1);
    grids->addWidget(holdings_, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grids, 1);
    layout->addWidget(new QLabel("资金进出明细"));
    layout->addWidget(movements_, 1);
    layout->addWidget(account_lines_);
    layout->addLayout(buttons);
    return page;
}

QWidget* TForm_fundreport::settings_page() {
    auto* page = new QWidget;
    fund_names_ = named_list("fund_names");
    fund_name_ = named_label("fund_name");
    connect(fund_names_, &QComboBox::activated, this, [this] {
        run_command(session_.prompter(), [&] {
            // The chosen type's code, stored as the entry's data, is passed on, and the label
            // shows the name that call returns.
            fund_name_->setText(
                q(fund::mark_fund_name(session_.db(), fund_names_->currentData().toString().toStdString())));
        });
    });
    auto* box = new QGroupBox("资金进出报告内容");
    title_ = named_box("title", fund::kDefaultTitle);
    all_records_ = new QCheckBox("同时打印所有记录");
    all_records_->setObjectName("all_records");
    all_records_->setChecked(true);
    brief_box_ = new QCheckBox("简要文字报告:");
    brief_box_->setObjectName("brief_box");
    brief_ = new QPlainTextEdit;
    brief_->setObjectName("brief");
    QPushButton* editor = named_button("用写字板编辑剪贴", "editor");
    connect(editor, &QPushButton::clicked, this,
            [this] { edit_report_file(session_.prompter(), session_.data_dir()); });
    auto* inner = new QGridLayout(box);
    inner->addWidget(new QLabel("标题:"), 0, 0);
    inner->addWidget(title_, 0, 1);
    inner->addWidget(all_records_, 1, 0, 1, 2);
    inner->addWidget(brief_box_, 2, 0);
    inner->addWidget(editor, 2, 1, Qt::AlignLeft);
    inner->addWidget(brief_, 3, 0, 1, 2);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(new QLabel("管理帐户或基金名称:"));
    name_row->addWidget(fund_names_);
    name_row->addWidget(fund_name_, 1);
    QPushButton* help_button = named_button("帮助", "settings_help");
    connect(help_button, &QPushButton::clicked, this, [this] { help("reportformat"); });
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(name_row);
    layout->addWidget(box, 1);
    layout->addWidget(help_button, 0, Qt::AlignLeft);
    return page;
}

QWidget* TForm_fundreport::address_page() {
    auto* page = new QWidget;
    addresses_ = row_grid(&address_model_, "addresses");
    address_order_ = named_list("address_order");
    // The entry's data is the order passed to the address book for both the listing and the
    // printout.
    address_order_->addItem("按代码排序", fund::kByCode);
    address_order_->addItem("按邮政编码排序", fund::kByPostcode);
    connect(address_order_, &QComboBox::activated, this, [this] { reload_addresses(); });
    auto* buttons = new QHBoxLayout;
    add_command(buttons, "按代码改姓名", "names_from_book", this, [this] {
        // This command and the fill below ignore the selected entry and work on the whole book.
        address_command([this](std::int64_t) { fund::AddressBook(session_.db()).names_from_book(); });
    });
    add_command(buttons, "指定代码改姓名", "names_for_entry", this, [this] {
        address_command([this](std::int64_t e) { fund::AddressBook(session_.db()).names_for_entry(e); });
    });
    add_command(buttons, "从首页补充", "fill", this, [this] {
        address_command(
            [this](std::int64_t) { fund::AddressBook(session_.db()).fill_from_summary(summary_model_.result()); });
    });
    add_command(buttons, "复制记录", "copy", this,
                [this] { address_command([this](std::int64_t e) { fund::AddressBook(session_.db()).copy(e); }); });
    add_command(buttons, "删除", "delete", this,
                [this] { address_command([this](std::int64_t e) { remove_address(e); }); });
    add_command(buttons, "打印通讯录", "print_addresses", this, &TForm_fundreport::print_addresses);
    add_command(buttons, "帮助", "address_help", this, [this] { help("communication"); });
    buttons->addStretch(1);
    auto* order = new QHBoxLayout;
    order->addWidget(new QLabel("显示和打印顺序"));
    order->addWidget(address_order_);
    order->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(order);
    layout->addWidget(addresses_, 1);
    layout->addLayout(buttons);
    return page;
}

void TForm_fundreport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows sent by the window system, such as restoring a minimised window, skip the work; only a
    // show requested by the program recalculates.
    if (event->spontaneous()) return;
    // The fund is recalculated first, so every listing rebuilt below shows the new values.
    run_command(session_.prompter(), [&] { fund::calc(session_.db(), session_.prompter()); });
    types_->open_page();
    fund_names_->clear();
    for (const fund::InvestmentType& t : fund::investment_types(session_.db())) {
        fund_names_->addItem(q(trim(t.note)), q(t.xabc));
        // The current entry becomes the last type that has now set; if none has it, the list stays
        // on its first entry.
        if (t.now) fund_names_->setCurrentIndex(fund_names_->count() - 1);
    }
    fund_name_->setText(q(fund::fund_name(session_.db())));
    reopen();
}

void TForm_fundreport::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

std::string TForm_fundreport::investor() const {
    const QModelIndex at = summary_->currentIndex();
    // With no current row the investor is the empty string, and callers test for that.
    if (!at.isValid()) return "";
    // The view row is mapped to the listing row, so the right row is read even when the grid's row
    // order differs from the listing's.
    return trim(summary_model_.result().text(summary_model_.source_row(at.row()), "pycode"));
}

void TForm_fundreport::find_investor(const std::string& code) {
    const tables::QueryResult& r = summary_model_.result();
    // The first row whose code matches wins. With no match the current row is left as it was.
    for (size_t i = 0; i < r.rows.size(); ++i)
        if (trim(r.text(i, "pycode")) == trim(code)) {
            summary_->setCurrentIndex(summary_model_.index(summary_model_.view_row(i), 0));
            return;
        }
}

void TForm_fundreport::set_display(fund::Display d) {
    display_ = d;
    // Setting the list keeps it in step when the display is changed from code rather than by the
    // user.
    choice_->setCurrentIndex(static_cast<int>(d));
    reopen();
}

// The account page shows its figures once, from the listings its grids show, however often
// its current row moves meanwhile.
void TForm_fundreport::reopen() {
    reopening_ = true;
    // The investor is saved before the summary is replaced, so the same investor can be selected
    // again. Otherwise the first row stays selected.
    const std::string code = investor();
    summary_model_.set_result(fund::investor_summary(session_.db(), display_), kSummaryTitles);
    if (summary_model_.rowCount() > 0) summary_->setCurrentIndex(summary_model_.index(0, 0));
    if (!code.empty()) find_investor(code);
    show_detail();
    accounts_model_.set_result(fund::account_money(session_.db()), {"券商代码", "资金帐号", "投入金额"});
    holdings_model_.set_result(fund::holdings_by_account(session_.db()),
                               {"券商代码", "资金账号", "汇率", "市值", "折扣市值"});
    const auto [qsdm, zjzh] = fund::opening_account(accounts_model_.result());
    const tables::QueryResult& a = accounts_model_.result();
    for (size_t i = 0; i < a.rows.size(); ++i)
        if (trim(a.text(i, "qsdm")) == qsdm && trim(a.text(i, "zjzh")) == zjzh)
            accounts_->setCurrentIndex(accounts_model_.index(accounts_model_.view_row(i), 0));
    reopening_ = false;
    // Passing the holdings listing makes the figures come from the listings just shown instead of
    // from a second read of the database.
    show_account(&holdings_model_.result());
    reload_addresses();
}

void TForm_fundreport::show_detail() {
    // With no investor selected the detail is asked for the empty code.
    show_query(*detail_, detail_model_, fund::investor_detail_rows(session_.db(), display_, investor()), kDetailTitles);
}

void TForm_fundreport::show_account(const tables::QueryResult* held) {
    const QModelIndex at = accounts_->currentIndex();
    if (!at.isValid()) {
        movements_model_.set_result({});
        // With no account selected both the movements and the figure line are emptied.
        return account_lines_->clear();
    }
    const tables::QueryResult& a = accounts_model_.result();
    const size_t row = accounts_model_.source_row(at.row());
    movements_model_.set_result(
        only_columns(fund::account_movements(session_.db(), a.text(row, "qsdm"), a.text(row, "zjzh")),
                     kMovementColumns),
        kMovementTitles);
    movements_->resizeColumnsToContents();
    // Without a listing, as happens when the user changes the current account, the figures are
    // read from the database.
    const fund::AccountFigures f = held
                                       ? fund::account_figures(a, *held, a.text(row, "qsdm"), a.text(row, "zjzh"))
                                       : fund::account_figures(session_.db(), a.text(row, "qsdm"), a.text(row, "zjzh"));
    // The line starts with the account number and its money put in, followed by each figure line,
    // all joined by three spaces.
    QStringList lines{q(trim(a.text(row, "zjzh")) + "  " + show_money(f.input))};
    for (const std::string& line : f.lines) lines << q(line);
    account_lines_->setText(lines.join("   "));
}

void TForm_fundreport::reload_addresses() {
    const std::string order = address_order_->currentData().toString().toStdString();
    // The book's listing has the row id first, and the page's grid needs it last.
    show_query(*addresses_, address_model_, row_id_last(fund::AddressBook(session_.db()).listing(order)),
               kAddressTitles);
}

void TForm_fundreport::address_command(const std::function<void(std::int64_t entry)>& command) {
    // The entry is read before the command runs, and reopen afterwards rebuilds every page whether
    // or not the command succeeded.
    const std::int64_t entry = current_row_id(*addresses_, address_model_);
    run_command(session_.prompter(), [&] { command(entry); });
    reopen();
}

void TForm_fundreport::remove_address(std::int64_t entry) {
    fund::AddressBook book(session_.db());
    const tables::Record e = book.entry(entry);
    // The question shows the entry's code and name; the entry is removed only if the user
    // confirms.
    if (ask_delete(session_.prompter(), kDeleteAddressQuestion, named_row({e.text("PYCODE"), e.text("NAME")})))
        book.remove(entry);
}

void TForm_fundreport::settle() {
    run_command(session_.prompter(), [&] { fund::settle_withdrawals(session_.db(), session_.prompter()); });
    reopen();
}

void TForm_fundreport::cash_in_out() {
    // The all-rows display is changed to unsettled before the window opens, and set_display
    // rebuilds the listings.
    if (display_ == fund::Display::AllRows) set_display(fund::Display::Unsettled);
    const std::string code = investor();
    if (code.empty()) return;
    // The current detail row gives the record the window starts from.
    const std::int64_t record = current_row_id(*detail_, detail_model_);
    std::unique_ptr<TForm_in_out> window;
    // The window is built inside run_command, so an error while it is being built is reported and
    // nothing opens.
    if (!run_command(session_.prompter(),
                     [&] { window = std::make_unique<TForm_in_out>(session_, code, record, this); }))
        return;
    bool withdrawn = false;
    // The handler writes to a local variable by reference; the connection ends when the window is
    // destroyed just below, while that variable still exists.
    connect(window.get(), &TForm_in_out::recorded, this,
            [&](std::int64_t, bool withdrawal) { withdrawn = withdrawal; });
    run_cash_window(*window);
    window.reset();
    // After a withdrawal the list is set to its second entry directly instead of through
    // set_display, so reopen runs only once.
    if (withdrawn) display_ = fund::Display::AllRows, choice_->setCurrentIndex(1);
    reopen();
    // The last detail row is made current, if there is one.
    if (detail_model_.rowCount() > 0) detail_->setCurrentIndex(detail_model_.index(detail_model_.rowCount() - 1, 0));
}

void TForm_fundreport::print_voucher() {
    const std::int64_t row = current_row_id(*detail_, detail_model_);
    // A row id of 0 or a "no" to the question stops here before anything is built.
    if (row == 0 || !session_.prompter().ask(fund::kVoucherQuestion)) return;
    fund::Voucher v;
    if (!run_command(session_.prompter(), [&] {
            v = fund::voucher(session_.db(), session_.prompter(), row, display_, session_.clock().now());
        }))
        return;
    // A settled voucher is not printed; the display switches to all rows instead.
    if (v.settled) return set_display(fund::Display::AllRows);
    print_report(v.lines, "Receipt_" + fund::investor_name(session_.db(), investor()));
}

void TForm_fundreport::print_statement() {
    const std::string code = investor();
    if (code.empty()) return;
    fund::StatementSettings s;
    s.title = title_->text().toStdString(), s.all_records = all_records_->isChecked();
    // Brief text is sent only when its box is checked, split into one entry per line.
    if (brief_box_->isChecked()) {
        s.brief.emplace();
        for (const QString& line : brief_->toPlainText().split('\n')) s.brief->push_back(line.toStdString());
    }
    // The manager's statement is always printed with the unsettled display, which set_display also
    // applies to the page.
    if (code == fund::kManagerCode && display_ != fund::Display::Unsettled) set_display(fund::Display::Unsettled);
    print_report(fund::statement_lines(session_.db(), code, display_, s, session_.clock().now()),
                 "Rep_" + fund::investor_name(session_.db(), code));
}

void TForm_fundreport::print_summary() {
    tables::Database& db = session_.db();
    // The summary is taken as it is displayed, so the display choice also limits the report.
    print_report(fund::summary_report_lines(fund::fund_name(db), summary_model_.result(), fund::investor_totals(db),
                                            display_, session_.clock().now()),
                 "Rep_for_all");
}

void TForm_fundreport::print_setup() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.exec();
}

void TForm_fundreport::print_account() {
    const QModelIndex at = accounts_->currentIndex();
    if (!at.isValid()) return;
    tables::Database& db = session_.db();
    const tables::QueryResult& a = accounts_model_.result();
    const size_t row = accounts_model_.source_row(at.row());
    // Codes are trimmed before they are used for the lookups and the report.
    const std::string qsdm = trim(a.text(row, "qsdm")), zjzh = trim(a.text(row, "zjzh"));
    const fund::AccountReport r{qsdm,
                                session_.lookups().qsdm_to_qs(qsdm),
                                zjzh,
                                fund::account_figures(db, qsdm, zjzh),
                                fund::account_movements(db, qsdm, zjzh),
                                account_detail_->isChecked()};
    // The empty stem sends this report straight to the print dialog without the print-or-file
    // question.
    print_report(fund::account_report_lines(fund::fund_name(db), r, session_.clock().now()), "");
}

void TForm_fundreport::print_addresses() {
    tables::Database& db = session_.db();
    const std::string order = address_order_->currentData().toString().toStdString();
    // The same order as the page's listing is used, and with an empty stem the report goes
    // straight to the printer.
    print_report(
        fund::address_report_lines(fund::fund_name(db), fund::AddressBook(db).entries(order), session_.clock().now()),
        "");
}

// The question, then the printer, or a text file chosen in report/ (created when missing).
void TForm_fundreport::print_or_save(const std::vector<std::string>& lines, const std::string& stem) {
    // Yes prints; any other answer goes on to choosing a text file.
    if (session_.prompter().ask(kPrintOrFile)) return print_to_printer(this, lines);
    const std::filesystem::path proposed =
        fund::proposed_report_path(session_.data_dir(), stem, session_.clock().today());
    std::error_code ignored;
    // The error code makes a failure to create the folder non-fatal; the file dialog still opens.
    std::filesystem::create_directories(proposed.parent_path(), ignored);
    const QString file = QFileDialog::getSaveFileName(this, "打印还是存文件选择", q(proposed.string()), "*.txt");
    // An empty name means the dialog was cancelled, and nothing is written.
    if (file.isEmpty()) return;
    run_command(session_.prompter(), [&] { write_report(file.toStdString(), lines); });
}

void TForm_fundreport::help(const char* topic) {
    show_help_topic(this, session_.prompter(), session_.installation_dir(), topic);
}

}  // namespace durafin::app
