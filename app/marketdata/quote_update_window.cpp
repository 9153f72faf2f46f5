/*
 * Builds the quote update window and runs its commands against the session's quote sources. The
 * combo lists the sources by hqcode and carries each row_id as item data; picking one records it
 * as the session's current source, and the labels then show that source's path, name and note.
 * Each command runs through run_command with the session prompter, and any lines it returns
 * replace the contents of the list. Price updates are wrapped in ledger::with_revaluation when
 * they write prices, and holdings_changed is emitted after update_holdings, after read_dbf and on
 * close. The window's height follows the experiment box and the display choice.
 */
#include "app/marketdata/quote_update_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/marketdata/quote_path_chooser.h"
#include "app/marketdata/quote_source_window.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/ledger/revaluation.h"

namespace durafin::app {

namespace md = marketdata;

namespace {

// Full height keeps the list; short height drops it, and UpdateOnly takes off another 165. For
// example, experiment on with UpdateOnly gives 480-165=315, and experiment off with UpdateOnly
// gives 280-165=115.
constexpr int kFullHeight = 480, kShortHeight = 280, kUpdateOnlyShrink = 165;

}  // namespace

QuoteUpdateWindow::QuoteUpdateWindow(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), session_(session) {
    setObjectName("QuoteUpdateWindow");
    set_help_topic(this, "fordata");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("更新行情数据");

    sources_ = new QComboBox;
    sources_->setObjectName("sources");
    path_ = new QLabel, name_ = new QLabel, note_ = new QLabel;
    path_->setObjectName("path");
    note_->setObjectName("note");
    auto* source_box = new QGridLayout;
    source_box->addWidget(new QLabel("行情数据源："), 0, 0);
    source_box->addWidget(sources_, 0, 1);
    source_box->addWidget(name_, 0, 2);
    source_box->addWidget(path_, 1, 0, 1, 3);
    source_box->addWidget(note_, 2, 0, 1, 3);

    display_ = new QButtonGroup(this);
    auto* choices = new QHBoxLayout;
    const std::pair<md::Display, const char*> items[] = {{md::Display::UpdateOnly, "只更新不显示"},
                                                         {md::Display::ShowOnly, "只显示不更新"},
                                                         {md::Display::Both, "既更新也显示"}};
    for (const auto& [d, caption] : items) {
        auto* b = new QRadioButton(caption);
        // The button id is the Display value, so display() can cast checkedId() straight back to a
        // Display.
        display_->addButton(b, static_cast<int>(d));
        choices->addWidget(b);
    }
    display_->button(static_cast<int>(md::Display::Both))->setChecked(true);
    // UpdateOnly changes the height, so every click on a display choice refits the window.
    connect(display_, &QButtonGroup::idClicked, this, [this] { fit_height(); });
    prices_ = new QCheckBox("股票价格"), index_ = new QCheckBox("业绩文件中指数"),
    codes_ = new QCheckBox("股票代码价格表");
    prices_->setChecked(true);
    index_->setChecked(true);
    choices->addWidget(prices_);
    choices->addWidget(index_);
    choices->addWidget(codes_);

    auto* buttons = new QGridLayout;
    ButtonGrid commands(buttons, 5);
    auto add = [&](const char* caption, const char* name, auto command) { commands.add(caption, name, this, command); };
    add("改路径", "change_path", &QuoteUpdateWindow::change_path);
    add("更新我的股票价", "update_holdings", &QuoteUpdateWindow::update_holdings);
    add("更新所有股票价", "update_stock_list", &QuoteUpdateWindow::update_stock_list);
    add("更新(补充)代码表", "supplement_codes", &QuoteUpdateWindow::supplement_codes);
    add("read dbf", "read_dbf", &QuoteUpdateWindow::read_dbf);
    add("读价格函数", "read_price", &QuoteUpdateWindow::read_price);
    add("读代码表", "read_code_table", &QuoteUpdateWindow::read_code_table);
    // The definitions dialog is modal, and its rows may have been added, deleted or renamed. The
    // combo is therefore rebuilt only after the dialog closes.
    add("增删数据源并修改参数", "definitions", [this] {
        QuoteSourceWindow definitions(session_, this);
        definitions.exec();
        reload_sources();
    });
    add("帮助", "help", [this] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "fordata"); });
    });
    add("关闭", "close", &QWidget::close);

    experiment_ = new QCheckBox("更新实验(以下补充更新不改帐户数据, 仅将读到数据显示在窗口上");
    experiment_->setObjectName("experiment");
    experiment_->setChecked(true);
    connect(experiment_, &QCheckBox::toggled, this, [this] { fit_height(); });
    list_ = new QListWidget;
    list_->setObjectName("list");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source_box);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->addWidget(experiment_);
    layout->addWidget(list_, 1);
    layout->setSizeConstraint(QLayout::SetNoConstraint);  // the fixed heights may cut the lower rows off

    // The combo is filled before its change signal is connected, and reload_sources also blocks
    // signals, so filling it never writes a choice back to the session.
    reload_sources();
    connect(sources_, &QComboBox::currentIndexChanged, this, &QuoteUpdateWindow::source_chosen);
    show_source();
    resize(640, kFullHeight);
    // resize sets the 640 width; fit_height keeps that width and replaces the height by the
    // current choices.
    fit_height();
    close_on_escape(this);
}

// The sources of the definitions, the chosen one current.
void QuoteUpdateWindow::reload_sources() {
    // Without the blocker, clear() and addItem would fire currentIndexChanged, and source_chosen
    // would choose rows in the session while the list is half built.
    QSignalBlocker quiet(sources_);
    sources_->clear();
    run_command(session_.prompter(), [&] {
        // Index 0 is the fallback when the session has no current source or its row is not listed.
        // For example, with sources of row ids 7, 9 and 12 and current 9, current becomes 1.
        int current = 0;
        const std::optional<md::QuoteSource> now = session_.quote_sources().current();
        for (const md::QuoteSource& s : session_.quote_sources().sources()) {
            if (now && s.row_id == now->row_id) current = sources_->count();
            sources_->addItem(QString::fromStdString(s.hqcode), QVariant::fromValue<qlonglong>(s.row_id));
        }
        sources_->setCurrentIndex(current);
    });
    // The labels are read from the session's current source, not from the combo's shown item.
    show_source();
}

md::Display QuoteUpdateWindow::display() const { return static_cast<md::Display>(display_->checkedId()); }

void QuoteUpdateWindow::set_display(md::Display d) {
    display_->button(static_cast<int>(d))->setChecked(true);
    fit_height();
}

void QuoteUpdateWindow::fit_height() {
    // The list is visible only in experiment mode, matching the two heights below.
    list_->setVisible(experiment_->isChecked());
    int h = experiment_->isChecked() ? kFullHeight : kShortHeight;
    if (display() == md::Display::UpdateOnly) h -= kUpdateOnlyShrink;
    resize(width(), h);
}

void QuoteUpdateWindow::show_source() {
    std::optional<md::QuoteSource> s = session_.quote_sources().current();
    path_->setText(s ? QString::fromStdString(s->path) : "");
    name_->setText(s ? QString::fromStdString(s->hqname) : "");
    note_->setText(s ? QString::fromStdString(s->note) : "");
    // A dbf source forces UpdateOnly and locks the display choice. Any other source enables the
    // choice again but keeps whatever was checked.
    const bool dbf = s && s->key() == "dbf";
    if (dbf) set_display(md::Display::UpdateOnly);
    for (QAbstractButton* b : display_->buttons()) b->setEnabled(!dbf);
}

void QuoteUpdateWindow::source_chosen(int index) {
    // An index of -1 means the combo has no current item, so no source is chosen.
    if (index < 0) return;
    run_command(session_.prompter(),
                [&] { session_.quote_sources().choose_row(sources_->itemData(index).toLongLong()); });
    show_source();
}

void QuoteUpdateWindow::change_path() {
    QuotePathChooser chooser(session_, this);
    // The labels are refreshed only when the chooser is accepted.
    if (chooser.exec() == QDialog::Accepted) show_source();
}

void QuoteUpdateWindow::show_lines(const std::vector<std::string>& lines) {
    list_->clear();
    for (const std::string& l : lines) list_->addItem(QString::fromStdString(l));
}

// The holdings' new prices are revalued in the same transaction.
void QuoteUpdateWindow::update_holdings() {
    // If the command fails, lines stays empty, so show_lines still clears the list.
    std::vector<std::string> lines;
    run_command(session_.prompter(), [&] {
        auto update = [&] { lines = session_.quote_sources().update_holdings(display()); };
        // With ShowOnly no prices are written, so no revaluation is wrapped around the read.
        if (display() == md::Display::ShowOnly) update();
        else ledger::with_revaluation(session_.holdings(), update);
    });
    show_lines(lines);
    // This is emitted whether or not the update succeeded.
    emit holdings_changed();
}

void QuoteUpdateWindow::update_stock_list() {
    std::vector<std::string> lines;
    run_command(session_.prompter(), [&] { lines = session_.quote_sources().update_stock_list(display()); });
    show_lines(lines);
}

void QuoteUpdateWindow::supplement_codes() {
    std::vector<std::string> lines;
    run_command(session_.prompter(), [&] { lines = session_.quote_sources().supplement_codes(display()); });
    show_lines(lines);
}

void QuoteUpdateWindow::read_dbf() {
    run_command(session_.prompter(), [&] {
        auto read = [&] {
            // The three check boxes select which parts of the dbf are read: stock prices, index
            // levels and the code table.
            session_.quote_sources().read_dbf(prices_->isChecked(), index_->isChecked(), codes_->isChecked());
        };
        // The revaluation wraps the read only when stock prices are among what is read.
        if (!prices_->isChecked()) read();
        else ledger::with_revaluation(session_.holdings(), read);
    });
    emit holdings_changed();
}

// The price of the stock list's first code, cut to two decimals.
void QuoteUpdateWindow::read_price() {
    run_command(session_.prompter(), [&] {
        const std::vector<tables::Record> rows = session_.db().select(tables::table_def("allstocks"), "CODE");
        // An empty stock list shows no message at all.
        if (rows.empty()) return;
        const std::string code = rows.front().text("CODE");
        // readprice's value goes through cut_to_cents before it is shown next to the code.
        session_.prompter().inform(code + ": " + md::cut_to_cents(session_.quote_sources().readprice(code)));
    });
}

void QuoteUpdateWindow::read_code_table() {
    const QString file = QFileDialog::getOpenFileName(this, "读代码表");
    // A cancelled file dialog returns an empty name, and then nothing is read.
    if (file.isEmpty()) return;
    std::vector<std::string> lines;
    run_command(session_.prompter(), [&] {
        // Each code and name pair of the table becomes one "code name" line in the list.
        for (const auto& [code, name] : md::read_code_table(file.toStdString(), md::kListedCodeTable))
            lines.push_back(code + " " + name);
    });
    show_lines(lines);
}

// Closing lets the main window list the stock list's prices afresh.
void QuoteUpdateWindow::closeEvent(QCloseEvent* event) {
    // This is emitted on every close, so the main window refreshes even when no command ran. The
    // window then deletes itself because of WA_DeleteOnClose.
    emit holdings_changed();
    event->accept();
}

}  // namespace durafin::app
