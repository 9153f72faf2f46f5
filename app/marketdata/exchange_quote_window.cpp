/*
 * Builds a window that shows the Shenzhen and Shanghai quote files as read-only previews on either
 * side of an editable table of all stocks, with download links for the address chosen from a list.
 * Each preview is a QStandardItemModel that fill rebuilds from a QuotePreview; the middle grid is
 * a TableModel over the allstocks table. show_files finds the three grids again by object name, so
 * that each refill can fit its columns. update_stock_list first stores pending table edits, then
 * reads the quote files into the database inside ledger::with_revaluation, and finally shows files
 * and table again.
 */
#include "app/marketdata/exchange_quote_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/column_widths.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/common/display.h"
#include "core/ledger/revaluation.h"
#include "core/marketdata/exchange_quotes.h"

namespace durafin::app {

namespace {

namespace md = marketdata;

// Views are named so that show_files can find them with findChild; NoEditTriggers keeps the file
// previews read-only.
QTableView* grid_over(QAbstractItemModel* model, const char* name) {
    QTableView* view = grid_view(name, 20);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

// The code, name and price columns of a quote file; a name shows whole in its tooltip.
void fill(QStandardItemModel& model, const md::QuotePreview& p) {
    // clear drops the old rows and headers, so a refill after an update replaces the preview
    // instead of appending to it.
    model.clear();
    model.setHorizontalHeaderLabels({"代码", "名称", "最新价"});
    const char* fields[] = {p.code_field, p.name_field, p.price_field};
    for (int column = 0; column < 3; ++column)  // the file's own field name, for a reader who knows the format
        model.setHeaderData(column, Qt::Horizontal, fields[column], Qt::ToolTipRole);
    QString longest_name;
    for (const md::QuotePreview::Line& l : p.lines) {
        auto* name = new QStandardItem(QString::fromStdString(l.name));
        name->setToolTip(name->text());
        // The longest name is counted in characters and becomes that column's widest text below.
        if (name->text().size() > longest_name.size()) longest_name = name->text();
        model.appendRow(QList<QStandardItem*>{new QStandardItem(QString::fromStdString(l.code)), name,
                                              new QStandardItem(QString::fromStdString(show_share_price(l.price)))});
    }
    // The widest texts of the columns: a six-digit code, the longest name, the widest price.
    const QStringList widest[] = {
        {"000000"}, {longest_name}, {QString::fromStdString(widest_figure(Figure::SharePrice))}};
    // The widest texts go under kWidestTextRole, not the display role, so the header captions set
    // above stay visible.
    for (int c = 0; c < 3; ++c) model.setHeaderData(c, Qt::Horizontal, widest[c], kWidestTextRole);
}

}  // namespace

ExchangeQuoteWindow::ExchangeQuoteWindow(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), stocks_(session.db(), "allstocks", "CODE") {
    setObjectName("ExchangeQuoteWindow");
    set_help_topic(this, "fordata");
    // Each window is destroyed when it closes, including by "关闭" or Escape.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("根据交易所行情文件更新价格");
    stocks_model_ = std::make_unique<TableModel>(
        stocks_, session.db(), session.prompter(),
        std::vector<TableModel::Column>{{"CODE", "代码"}, {"NAME", "名称"}, {"PRICE", "价格"}});
    shanghai_ = new QStandardItemModel(this);
    shenzhen_ = new QStandardItemModel(this);

    addresses_ = new QComboBox;
    addresses_->setObjectName("addresses");
    for (const std::string& a : md::download_addresses(session.installation_dir()))
        addresses_->addItem(QString::fromStdString(a));
    connect(addresses_, &QComboBox::currentTextChanged, this, &ExchangeQuoteWindow::address_chosen);
    links_ = new QTextBrowser;
    links_->setObjectName("links");
    links_->setOpenLinks(false);
    links_->setMaximumHeight(60);
    // Because setOpenLinks is false, clicks are not followed automatically; only a link that
    // openable_link accepts is passed to the desktop to open.
    connect(links_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (md::openable_link(url.toString().toStdString())) QDesktopServices::openUrl(url);
    });
    // The items were added before the connect, so no change signal fired; this call fills the
    // links for the first address.
    address_chosen(addresses_->currentText());

    QTableView* stocks_grid = grid_view("allstocks", 20);
    bind_grid(*stocks_grid, *stocks_model_);
    auto* grids = new QGridLayout;
    grids->addWidget(new QLabel("深圳行情文件"), 0, 0);
    grids->addWidget(new QLabel("所有股票代码价格表"), 0, 1);
    grids->addWidget(new QLabel("上海行情文件"), 0, 2);
    grids->addWidget(grid_over(shenzhen_, "shenzhen"), 1, 0);
    grids->addWidget(stocks_grid, 1, 1);
    grids->addWidget(grid_over(shanghai_, "shanghai"), 1, 2);

    progress_ = new QLabel;
    progress_->setObjectName("progress");
    auto* buttons = new QHBoxLayout;
    add_command(buttons, "更新所有股票价格表", "update", this, &ExchangeQuoteWindow::update_stock_list);
    add_command(buttons, "修改持仓价格", "holding_prices", this, &ExchangeQuoteWindow::holding_prices_requested);
    add_command(buttons, "关闭", "close", this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("安装目录：" + QString::fromStdString(session.installation_dir().string())));
    layout->addWidget(new QLabel("选择深沪交易所行情文件网上路径路径"));
    layout->addWidget(addresses_);
    layout->addWidget(new QLabel("分别点击下面两个DBF文件下载并存到安装目录"));
    layout->addWidget(links_);
    layout->addWidget(new QLabel("如果路径不在选择中，请用写字板编辑安装目录下的文件SJLJ.TXT"));
    layout->addLayout(grids, 1);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    // The grids are children of the window by now through its layout, so show_files can find them.
    show_files();
    resize(760, 560);
    remember_layout(this, Remember::Everything);
    close_on_escape(this);
}

ExchangeQuoteWindow::~ExchangeQuoteWindow() = default;

QString ExchangeQuoteWindow::progress() const { return progress_->text(); }

void ExchangeQuoteWindow::address_chosen(const QString& address) {
    // An empty address, as when SJLJ.TXT yields none, leaves the link box empty. Links are
    // HTML-escaped, and ones openable_link refuses are shown as plain text without an anchor.
    QString html;
    if (!address.isEmpty())
        for (const std::string& link : md::download_links(address.toStdString())) {
            const QString l = QString::fromStdString(link).toHtmlEscaped();
            html += md::openable_link(link) ? "<a href=\"" + l + "\">" + l + "</a><br>" : l + "<br>";
        }
    links_->setHtml(html);
}

void ExchangeQuoteWindow::show_files() {
    const md::ExchangeFiles files = md::exchange_files(session_.installation_dir());
    fill(*shenzhen_, md::shenzhen_preview(files.shenzhen));
    fill(*shanghai_, md::shanghai_preview(files.shanghai));
    stocks_model_->reload();
    for (const char* grid : {"shenzhen", "allstocks", "shanghai"})
        if (auto* view = findChild<QTableView*>(grid)) fit_columns(*view);
}

void ExchangeQuoteWindow::update_stock_list() {
    // Pending edits in the stock grid are written before the quotes change the table, and before
    // show_files reloads it.
    stocks_model_->commit();
    md::ExchangeQuotes quotes(session_.db(), session_.settings());
    int shown = 0;
    // run_command reports a failure through the prompter; show_files still runs afterwards, so the
    // grids show whatever state the update left.
    run_command(session_.prompter(), [&] {
        ledger::with_revaluation(session_.holdings(), [&] {
            quotes.update(md::exchange_files(session_.installation_dir()), [&](const std::string& text) {
                progress_->setText(QString::fromStdString(text));
                // Events are processed every 500 texts so the progress label repaints, while user
                // input stays held back; 1200 texts give two repaints, at 500 and 1000.
                if (++shown % 500 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        });
    });
    show_files();
}

}  // namespace durafin::app
