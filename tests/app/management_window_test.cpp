// The fund management window opened from the fund window on the demo book: its seven pages,
// the investor's cash withdrawn through "帐户资金进出" and shown with its serial under
// "下面含所有记录", the voucher printed to a PDF, and a voucher of an unsettled withdrawal,
// which settles it and prints nothing.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/demo_main_window.h"
#include "app/fund/fund_ledger_window.h"
#include "app/fund/in_out_window.h"
#include "app/fund/management_window.h"
#include "core/fund/cash_in_out.h"
#include "core/fund/statements.h"
#include "core/tables/local_sql.h"
#include "render/line_printer.h"

namespace durafin::app {
namespace {

using FundReportWindowTest = DemoMainWindowTest;

// The closing message that settling a withdrawal against investment records is expected to give;
// both the cash-window withdrawal and the voucher of an unsettled withdrawal end with it.
const char* const kSettled = "撤资处理结束,1个撤资记录被处理(和投资记录相冲销)！";

TEST_F(FundReportWindowTest, WithdrawAllThenPrintTheVoucherToPdf) {
    main->findChild<QPushButton*>("fund")->click();
    Tform_fund* fund = main->fund_window();
    fund->findChild<QPushButton*>("management")->click();
    TForm_fundreport* w = fund->management_window();
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->windowTitle(), "基金管理窗口");
    const QStringList pages{"各投资人报告",   " 提成处理 ",   "投资类型定义", "各资金帐户报告",
                            "投资报告单定义", "投资人通讯录", "投资人收益率"};
    // The count is asserted first so the loop's tabText calls stay within the tab range.
    ASSERT_EQ(w->pages()->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(w->pages()->tabText(i), pages[i]);

    // Typing the code into the search box is what picks the investor; the assertion makes sure
    // "zs" was resolved before the cash window runs on it.
    w->findChild<QLineEdit*>("search")->setText("zs");
    ASSERT_EQ(w->investor(), "zs");
    // run_cash_window replaces showing the cash dialog with this lambda, which works it in place.
    // Each prompt comes up during the confirm click, so the question (answered yes) and the two
    // messages are registered before it, in the order they appear.
    w->run_cash_window = [&](QDialog& d) {
        auto& cash = dynamic_cast<TForm_in_out&>(d);
        cash.findChild<QRadioButton*>("all")->click();
        prompter.expect_question(fund::kCashQuestion, true);
        prompter.expect_message(fund::kWithdrawalAdded);
        prompter.expect_message(kSettled);
        cash.findChild<QPushButton*>("confirm")->click();
    };
    w->findChild<QPushButton*>("cash")->click();
    // After the cash window the detail switches to the all-rows display, so the new withdrawal is
    // listed with its serial.
    EXPECT_EQ(w->display(), fund::Display::AllRows);
    // The new withdrawal is the detail's last row and carries its serial.
    const QModelIndex at = w->detail()->currentIndex();
    ASSERT_TRUE(at.isValid());
    // The detail view's row order can differ from the query result's, so the view row is mapped
    // back through source_row before the result is read.
    const tables::QueryResult& d = w->detail_model().result();
    const size_t row = w->detail_model().source_row(at.row());
    // A negative input marks the withdrawal, and a positive czxh shows that the settlement gave it
    // a serial.
    EXPECT_LT(d.number(row, "input"), 0);
    EXPECT_GT(d.number(row, "czxh"), 0);

    const std::string pdf = (dir.path() / "voucher.pdf").string();
    std::string stem;
    // print_report replaces real printing: it records the name the window proposes and writes the
    // lines to a PDF in the test's temporary directory.
    w->print_report = [&](const std::vector<std::string>& lines, const std::string& name) {
        stem = name;
        render::write_pdf(pdf, lines);
    };
    // The voucher question comes up during the click, so it is registered and answered yes
    // beforehand.
    prompter.expect_question(fund::kVoucherQuestion, true);
    w->findChild<QPushButton*>("voucher")->click();
    EXPECT_EQ(stem, "Receipt_张三");
    // Only the first four bytes are read, to check that the written file starts with the PDF
    // signature.
    std::ifstream in(pdf, std::ios::binary);
    std::string magic(4, ' ');
    in.read(magic.data(), 4);
    EXPECT_EQ(magic, "%PDF");
    w->close();
    fund->close();
}

// Opened again on a book nobody changed, the window writes nothing: the ledger's price
// recalculation finds today's market row as it would write it, so the change counters stay
// and the fund's valuation is not made again.
TEST_F(FundReportWindowTest, OpenedAgainOnAnUnchangedBookItWritesNothing) {
    main->findChild<QPushButton*>("fund")->click();
    Tform_fund* fund = main->fund_window();
    fund->findChild<QPushButton*>("management")->click();
    ASSERT_TRUE(fund->management_window());
    // The first open does whatever recalculation the book needs; the snapshot is taken after it,
    // so the second open must find nothing left to write.
    fund->management_window()->close();
    shell::Session& s = main->session();
    // Ordering by rowid makes the two row lists comparable element by element.
    const char* const all_rows = "select rowid, * from \"fund2.DB\" order by rowid";
    const tables::QueryResult ledger = tables::run_query(s.db(), all_rows);
    const tables::ChangeCounts counts = s.db().change_counts();

    fund->findChild<QPushButton*>("management")->click();
    ASSERT_TRUE(fund->management_window()->isVisible());
    // The change counters also catch writes that store the same values again, which the row
    // comparison alone would miss.
    EXPECT_TRUE(s.db().change_counts() == counts);
    EXPECT_EQ(tables::run_query(s.db(), all_rows).rows, ledger.rows);
}

TEST_F(FundReportWindowTest, DeletingAnAddressAsksNamingTheInvestorAndNoKeepsIt) {
    TForm_fundreport w(main->session());
    w.show();
    auto* grid = w.findChild<QTableView*>("addresses");
    // Reads the first column of each grid row in its current display order.
    auto codes = [&] {
        std::vector<std::string> shown;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shown.push_back(grid->model()->index(r, 0).data().toString().toStdString());
        return shown;
    };
    const std::vector<std::string> before = codes();
    // The position comes from the before list, not from the grid. On the second call this still
    // holds because the answer No left the list unchanged.
    auto go_to_zs = [&] {
        const auto at = std::find(before.begin(), before.end(), "zs");
        ASSERT_NE(at, before.end());
        grid->setCurrentIndex(grid->model()->index(static_cast<int>(at - before.begin()), 0));
    };
    go_to_zs();
    const std::string question = "删除这个投资人的通讯录记录吗？\nzs 张三";
    // The question defaults to No; answering false must keep the address row.
    prompter.expect_default_no_question(question, false);
    w.findChild<QPushButton*>("delete")->click();
    EXPECT_EQ(codes(), before);

    go_to_zs();
    prompter.expect_default_no_question(question, true);
    w.findChild<QPushButton*>("delete")->click();
    std::vector<std::string> after = before;
    // std::erase removes every "zs", so after a Yes the list is the earlier one less that code.
    std::erase(after, "zs");
    EXPECT_EQ(codes(), after);
}

TEST_F(FundReportWindowTest, AVoucherOfAnUnsettledWithdrawalSettlesItFirst) {
    shell::Session& s = main->session();
    TForm_fundreport w(s);
    w.show();
    w.findChild<QLineEdit*>("search")->setText("ls");
    tables::Fund2Row r;
    // The unit is the withdrawal divided by the price: -1000 / 1.3 ≈ -769.23. The row is saved
    // with no czxh, which is what leaves it unsettled.
    r.dt = Date(2026, 12, 12), r.pycode = "ls", r.name = "李四", r.xabc = "x", r.input = -1000, r.price = 1.3,
    r.unit = -769.23;
    r.b1 = "s", r.qsdm = "gtja", r.zjzh = "10086551";
    tables::save_row(s.db(), r);
    // save_row goes around the window, so reopen is needed for the detail to show the new row.
    w.reopen();
    const tables::QueryResult& d = w.detail_model().result();
    // The row with input -1000 is found in the query result and selected through its view row; if
    // several rows matched, the last one would stay selected.
    for (size_t i = 0; i < d.rows.size(); ++i)
        if (d.number(i, "input") == -1000)
            w.detail()->setCurrentIndex(w.detail_model().index(w.detail_model().view_row(i), 0));
    bool printed = false;
    w.print_report = [&](const std::vector<std::string>&, const std::string&) { printed = true; };
    // The voucher question is answered yes; the window then reports that the withdrawal is
    // unsettled, settles it, and reports the settlement, without printing.
    prompter.expect_question(fund::kVoucherQuestion, true);
    prompter.expect_message(fund::kUnsettledFirst);
    prompter.expect_message(kSettled);
    w.findChild<QPushButton*>("voucher")->click();
    EXPECT_FALSE(printed);
    EXPECT_EQ(w.display(), fund::Display::AllRows);
    // The stored row is read back by r.row_id; a positive czxh shows that the settlement wrote its
    // serial.
    EXPECT_GT(tables::Fund2Row::from_record(*s.db().read(tables::Fund2Row::def(), r.row_id)).czxh, 0);
}

TEST_F(FundReportWindowTest, AStatementAnsweredNoGoesToTheProposedTextFile) {
    TForm_fundreport w(main->session());
    w.show();
    w.find_investor("zs");
    prompter.expect_question("打印到打印机(按Yes)还是文件中(按No)？", false);
    QString title;
    // The zero-delay timer fires only once the file dialog's modal loop is running. It records the
    // dialog's title and accepts the proposed file; if no QFileDialog is active, title stays empty
    // and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    w.findChild<QPushButton*>("statement")->click();
    EXPECT_EQ(title, "打印还是存文件选择");
    // The proposed file lies under the data directory's report folder and is named from the
    // investor's name and the book's date.
    const std::filesystem::path file = main->session().data_dir() / "report" / "Rep_张三2026-12-12.txt";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("投资记录报告单"), std::string::npos);
}

TEST_F(FundReportWindowTest, TheReportEditorIsTheMainWindows) {
    TForm_fundreport w(main->session());
    const QByteArray old = qgetenv("DURAFIN_EDITOR");
    // The editor is set to a program that does not exist, so the click stops with the not-found
    // message, which names only the first word of the variable.
    qputenv("DURAFIN_EDITOR", "durafin-no-such-editor --new");
    prompter.expect_message(
        "本操作将调用写字板编辑报告文件，编好后需用选择报告内容，用剪贴放如入剪贴板，退出后用粘贴放入本窗口。");
    prompter.expect_message("找不到编辑程序durafin-no-such-editor, 请设置DURAFIN_EDITOR后再做此操作。");
    w.findChild<QPushButton*>("editor")->click();
    // The earlier value is put back so later tests see the same environment. An empty value is
    // treated as unset, because qgetenv cannot tell the two apart.
    if (old.isEmpty()) qunsetenv("DURAFIN_EDITOR");
    else qputenv("DURAFIN_EDITOR", old);
    // The report file is written even though the editor could not be started.
    EXPECT_TRUE(std::filesystem::exists(main->session().data_dir() / "report" / "report.txt"));
}

}  // namespace
}  // namespace durafin::app
