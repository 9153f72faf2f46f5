/*
 * Builds the yearly report window: a year box that starts at the session clock's year, and an
 * account list whose first item, "全部帐户", carries no data, followed by one item per fund account.
 * make_report fills lines_ and shows them as read-only, unwrapped text. print and save reuse those
 * lines. Each of them runs make_report first when lines_ is empty, and stops if it is still empty.
 */
#include "app/report/year_report_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/window_habits.h"
#include "core/common/text_report.h"
#include "core/fund/transfers.h"
#include "core/report/yearly_report.h"
#include "render/line_printer.h"

namespace durafin::app {

TForm_year_report::TForm_year_report(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName("TForm_year_report");
    setWindowTitle("年度收益报告");
    // Closing deletes the window, so nothing may keep a pointer to it after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    year_ = new QSpinBox;
    year_->setObjectName("year");
    year_->setRange(1900, 9999);
    year_->setValue(session_.clock().today().year());
    account_ = named_list("account");
    account_->addItem("全部帐户");
    for (const fund::FundAccount& a : fund::transfer_accounts(session_.db()))
        account_->addItem(q(a.qsdm + ";" + a.zjzh), QStringList{q(a.qsdm), q(a.zjzh)});
    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel("年份:"));
    choices->addWidget(year_);
    choices->addWidget(new QLabel("资金帐户(券商代码;资金帐号):"));
    choices->addWidget(account_, 1);
    add_command(choices, "计算", "calculate", this, &TForm_year_report::make_report);
    add_command(choices, "打印", "print", this, &TForm_year_report::print);
    add_command(choices, "保存文本", "save", this, &TForm_year_report::save);
    view_ = new QPlainTextEdit;
    view_->setObjectName("report");
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFont("Noto Sans Mono CJK SC", 10));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(view_, 1);
    resize(900, 640);
    set_help_topic(this, "year_report");
    close_on_escape(this);
}

QString TForm_year_report::text() const { return view_->toPlainText(); }

void TForm_year_report::make_report() {
    report::AccountFilter filter;
    const QStringList key = account_->currentData().toStringList();
    // Only an account item carries two strings; with "全部帐户" the filter stays default-constructed.
    if (key.size() == 2) filter = {s(key[0]), s(key[1])};
    // Cleared before the calculation, so a calculation that fails leaves no earlier lines for
    // print and save to reuse.
    lines_.clear();
    run_command(session_.prompter(), [&] {
        session_.holdings().up_calc_if_changed();  // the report reads the holdings as valued now
        lines_ = report::yearly_report_lines(
            report::yearly_report(session_.db(), session_.prompter(), year_->value(), filter));
    });
    QStringList text;
    for (const std::string& line : lines_) text << q(line);
    view_->setPlainText(text.join('\n'));
}

void TForm_year_report::print() {
    if (lines_.empty()) make_report();
    if (lines_.empty()) return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Nothing is printed when the dialog is cancelled.
    if (dialog.exec() == QDialog::Accepted) render::print_lines(printer, lines_);
}

void TForm_year_report::save() {
    if (lines_.empty()) make_report();
    if (lines_.empty()) return;
    const QString file = QFileDialog::getSaveFileName(this, "保存年度收益报告", {}, "文本文件 (*.txt)");
    if (file.isEmpty()) return;
    // Like the calculation, the writing runs under run_command with the session's prompter.
    run_command(session_.prompter(), [&] { write_report(s(file), lines_); });
}

}  // namespace durafin::app
