// The stock code window over the shipped all-stocks list of a new installation: the code
// filter, the search box, editing in the grid (written when the row is left) through its
// edit button, inserting and deleting rows (asked first), and handing the chosen row on by
// its button, a double-click or Enter.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/reference/stock_code_window.h"
#include "core/reference/stock_list.h"
#include "core/tables/installation.h"
#include "support/temp_dir.h"

namespace durafin::app {
namespace {

using tables::Record;

// Each test gets a fresh installation in its own temporary directory, a database opened over it
// and the window shown on it. The prompter holds the messages and questions a test scripts in
// advance, and TearDown checks that every scripted one was actually shown.
class StockCodeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The installation has to exist in the directory before Database::open reads it, so these
        // two steps keep this order.
        tables::create_installation(dir.path(), false);
        db = tables::Database::open(dir.path());
        // The window is given *db and the prompter. Both are declared before `window`, so they are
        // destroyed after it, in reverse declaration order.
        window = std::make_unique<TForm_gpdm>(*db, prompter);
        window->show();
    }
    void TearDown() override {
        // The window is destroyed before the prompter is checked, so anything it shows while going
        // away is counted first.
        window.reset();
        EXPECT_TRUE(prompter.all_used()) << "an expected message was not shown";
    }

    // These helpers find widgets by object name and use the result unchecked.
    QComboBox* filter() { return window->findChild<QComboBox*>("code_filter"); }
    QTableView* grid() { return window->grid(); }
    void click(const char* name) { window->findChild<QPushButton*>(name)->click(); }
    // Choosing by index, as a user's pick in the box would, is what makes the window read its rows
    // again.
    void choose_filter(const QString& item) { filter()->setCurrentIndex(filter()->findText(item)); }

    // The codes the grid shows, top to bottom.
    std::vector<std::string> shown_codes() {
        std::vector<std::string> codes;
        // This reads column 0 through the window's own model, so the list follows the current
        // filter and any sort of the view.
        for (int r = 0; r < window->model().rowCount(); ++r) codes.push_back(cell(r, 0));
        return codes;
    }
    // This returns the shown text of a cell. For example, cell(row_of("600036"), 2) gives "41.85"
    // in a new installation.
    std::string cell(int row, int column) { return window->model().index(row, column).data().toString().toStdString(); }
    // This returns -1 when the code is not in the current listing. The delete test uses that to
    // see that a row has gone.
    int row_of(const std::string& code) {
        std::vector<std::string> codes = shown_codes();
        auto it = std::find(codes.begin(), codes.end(), code);
        return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
    }
    // Moving the current index off a row is how the tests leave it, and leaving a row is what
    // writes its pending edit.
    void go_to_row(int row, int column = 0) { grid()->setCurrentIndex(window->model().index(row, column)); }

    // The stored rows, read past the window.
    std::vector<Record> stored() { return db->select(tables::table_def("allstocks"), "CODE"); }
    // This scans every stored row in CODE order and returns the first whose code matches, or
    // nullopt if none does. It reads the database directly, so it sees only what has been written.
    std::optional<Record> stored(const std::string& code) {
        for (Record& r : stored())
            if (r.text("CODE") == code) return r;
        return std::nullopt;
    }

    // `dir` is declared first, so it is removed last, after the database over it has closed.
    test::TempDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<tables::Database> db;
    std::unique_ptr<TForm_gpdm> window;
};

TEST_F(StockCodeWindowTest, ListsEveryCodeInOrderAndNarrowsByTheChosenPattern) {
    EXPECT_EQ(window->windowTitle(), "查股票代码价格表");
    std::vector<std::string> items;
    for (int i = 0; i < filter()->count(); ++i) items.push_back(filter()->itemText(i).toStdString());
    EXPECT_EQ(items, reference::StockList::code_filters());
    EXPECT_EQ(filter()->currentText(), "*");

    // This is the unfiltered listing taken before the blank record below is added, so `all` does
    // not contain that record.
    std::vector<std::string> all = shown_codes();
    ASSERT_EQ(all.size(), stored().size());
    // The first reading lists the rows in code order.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(window->model().headerData(2, Qt::Horizontal).toString(), "价格");

    // This record has a name but no code. Its empty code starts with none of the prefixes below,
    // so the counts taken from `all` still hold while it exists.
    db->command([&] {
        Record blank(tables::table_def("allstocks"));
        blank.set_text("NAME", "待补代码");
        db->insert(blank);
    });
    // Each filter item is paired with the prefix every listed code must start with. For example,
    // "60*" should list exactly the codes in `all` that begin with "60", which is a subset of what
    // "6*" lists.
    const std::pair<const char*, std::string> cases[] = {{"6*", "6"}, {"60*", "60"}, {"00*", "00"}, {"9*", "9"}};
    for (const auto& [item, prefix] : cases) {
        choose_filter(item);
        auto listed = [&](const std::string& c) { return c.starts_with(prefix); };
        size_t expected = std::count_if(all.begin(), all.end(), listed);
        std::vector<std::string> codes = shown_codes();
        EXPECT_EQ(codes.size(), expected) << item;
        for (const std::string& code : codes) EXPECT_TRUE(code.starts_with(prefix)) << item << ": " << code;
    }

    choose_filter("");
    // The empty pattern lists only the row whose code is empty.
    ASSERT_EQ(shown_codes(), std::vector<std::string>{""});
    EXPECT_EQ(cell(0, 1), "待补代码");

    choose_filter("6*");
    window->close();  // closing clears the filter
    window->show();
    EXPECT_EQ(filter()->currentText(), "*");
    // The reading after reopening includes the record added above, hence one more row than `all`.
    EXPECT_EQ(shown_codes().size(), all.size() + 1);
}

TEST_F(StockCodeWindowTest, ATitleClickSortsTheViewUntilTheNextReading) {
    const std::vector<std::string> by_code = shown_codes();
    window->grid()->sortByColumn(2, Qt::DescendingOrder);  // as a click on "价格"
    std::vector<double> prices;
    for (int r = 0; r < window->model().rowCount(); ++r) prices.push_back(window->model().record(r).number("PRICE"));
    // Checking the reversed range for ascending order means the prices run from highest to lowest.
    EXPECT_TRUE(std::is_sorted(prices.rbegin(), prices.rend()));
    EXPECT_NE(shown_codes(), by_code);
    // an edit still goes to its own row
    int row = row_of("600036");
    go_to_row(row, 2);
    ASSERT_TRUE(window->model().setData(window->model().index(row, 2), "42"));
    // This moves to another row so that the edited one is left and written. It uses row 0 unless
    // the edited row is itself row 0.
    go_to_row(row == 0 ? 1 : 0);
    EXPECT_DOUBLE_EQ(stored("600036")->number("PRICE"), 42);
    choose_filter("6*");  // a new reading lists by code again
    choose_filter("*");
    EXPECT_EQ(shown_codes(), by_code);
    // A section of -1 means no sort indicator is shown after the fresh reading.
    EXPECT_EQ(window->grid()->horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(StockCodeWindowTest, AnEditIsWrittenWhenTheRowIsLeft) {
    int row = row_of("600036");
    ASSERT_GE(row, 0);
    QModelIndex name = window->model().index(row, 1);
    go_to_row(row, 1);
    // The editor is opened directly on the cell, as the edit button does later. Ordinary edit
    // triggers do not start editing, as the double-click test shows.
    grid()->edit(name);
    auto* editor = grid()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("招行");
    // Moving to another cell in the same row commits the editor's text to the model only. The
    // stored row keeps its old name until the row is left.
    grid()->setCurrentIndex(window->model().index(row, 2));  // another cell of the same row
    EXPECT_EQ(cell(row, 1), "招行");
    EXPECT_EQ(stored("600036")->text("NAME"), "招商银行");  // not yet written

    // This leaves the row by going to the next one, which writes "招行". It relies on 600036 not
    // being the last row.
    go_to_row(row + 1);
    EXPECT_EQ(stored("600036")->text("NAME"), "招行");
    EXPECT_FALSE(window->model().editing());
}

TEST_F(StockCodeWindowTest, AValueThatDoesNotFitItsFieldIsRefusedWithItsMessage) {
    int row = row_of("600036");
    go_to_row(row, 2);
    // The message is scripted before the call because setData shows it while refusing the value.
    // TearDown fails if it was never shown.
    prompter.expect_message("字段allstocks.DBF.PRICE: 不是数字: \"abc\"");
    EXPECT_FALSE(window->model().setData(window->model().index(row, 2), "abc"));
    EXPECT_EQ(cell(row, 2), "41.85");
    // A refused value leaves no pending edit behind, so nothing is written later for it.
    EXPECT_FALSE(window->model().editing());

    // A name longer than the field is refused, not cut to its ten GBK bytes.
    prompter.expect_message("名称最多10个字符(汉字占两个): \"招商银行股份有限公司\"太长");
    EXPECT_FALSE(window->model().setData(window->model().index(row, 1), "招商银行股份有限公司"));
    // Leaving the row writes nothing, because both attempts were refused.
    go_to_row(0);
    EXPECT_EQ(stored("600036")->text("NAME"), "招商银行");
    EXPECT_DOUBLE_EQ(stored("600036")->number("PRICE"), 41.85);
}

TEST_F(StockCodeWindowTest, InsertedRowIsAppendedWhenLeftAndAnUntypedOneIsDropped) {
    size_t before = stored().size();
    int rows = window->model().rowCount();
    // Insert adds an empty row at the bottom and puts the cursor on it.
    click("insert_row");
    ASSERT_EQ(window->model().rowCount(), rows + 1);
    EXPECT_EQ(grid()->currentIndex().row(), rows);  // on the new last row
    // Leaving a row in which nothing was typed drops it: the row count goes back and nothing is
    // stored.
    go_to_row(0);                                   // nothing typed: nothing written
    EXPECT_EQ(window->model().rowCount(), rows);
    EXPECT_EQ(stored().size(), before);

    click("insert_row");
    auto& model = window->model();
    ASSERT_TRUE(model.setData(model.index(rows, 0), "688111"));
    ASSERT_TRUE(model.setData(model.index(rows, 1), "金山办公"));
    ASSERT_TRUE(model.setData(model.index(rows, 2), "45.6"));
    // All three cells are filled, but the row is still current, so it is not written yet.
    EXPECT_EQ(stored().size(), before);
    go_to_row(3);
    ASSERT_EQ(stored().size(), before + 1);
    std::optional<Record> added = stored("688111");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->text("NAME"), "金山办公");
    EXPECT_DOUBLE_EQ(added->number("PRICE"), 45.6);
    // Within this reading the new row stays at the bottom, where it was inserted.
    EXPECT_EQ(cell(rows, 0), "688111");

    window->close();  // the next showing has it in code order
    window->show();
    std::vector<std::string> codes = shown_codes();
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // After reopening, the listing has rows + 1 entries in code order, so an index below `rows`
    // means 688111 is no longer last.
    EXPECT_LT(row_of("688111"), rows);
}

TEST_F(StockCodeWindowTest, InsertedRowOutsideTheFilterIsWrittenButNotShown) {
    choose_filter("6*");
    int rows = window->model().rowCount();
    click("insert_row");
    auto& model = window->model();
    // "000999" does not match the "6*" filter in force.
    ASSERT_TRUE(model.setData(model.index(rows, 0), "000999"));
    go_to_row(0);
    // Once written, a row outside the filter drops out of the listing, which goes back to its
    // earlier count.
    EXPECT_EQ(window->model().rowCount(), rows);
    EXPECT_TRUE(stored("000999"));
    for (const std::string& code : shown_codes()) EXPECT_TRUE(code.starts_with("6")) << code;
}

TEST_F(StockCodeWindowTest, DeleteAsksNamingTheStockAndNoKeepsIt) {
    int row = row_of("000002");
    ASSERT_GE(row, 0);
    size_t before = stored().size();
    go_to_row(row);
    const std::string question = "从代码表删除这只股票吗？\n000002 万科A";
    // The question names the stock by its code and name on a second line. The scripted answer is
    // No, which must leave the row stored and in the same place.
    prompter.expect_default_no_question(question, false);
    click("delete_row");
    EXPECT_TRUE(stored("000002"));
    EXPECT_EQ(row_of("000002"), row);
    // Under the default "*" filter the grid shows every stored row, so its count equals the stored
    // count.
    EXPECT_EQ(window->model().rowCount(), static_cast<int>(before));

    prompter.expect_default_no_question(question, true);
    click("delete_row");
    EXPECT_FALSE(stored("000002"));
    EXPECT_EQ(stored().size(), before - 1);
    EXPECT_EQ(row_of("000002"), -1);
    EXPECT_EQ(window->model().rowCount(), static_cast<int>(before - 1));
}

TEST_F(StockCodeWindowTest, ChooseHandsOnTheCurrentRowAndCloses) {
    QSignalSpy chosen(window.get(), &TForm_gpdm::chosen);
    // The cursor is put on the name column to show that the choice depends on the row, not the
    // cell.
    go_to_row(row_of("510300"), 1);
    click("choose");
    ASSERT_EQ(chosen.count(), 1);
    // The chosen signal carries code, name and price, in that order, with the price as text
    // ("4.215").
    QList<QVariant> args = chosen.takeFirst();
    EXPECT_EQ(args[0].toString(), "510300");
    EXPECT_EQ(args[1].toString(), "300ETF");
    EXPECT_EQ(args[2].toString(), "4.215");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(StockCodeWindowTest, ADoubleClickOrEnterChoosesAndOnlyTheEditButtonEdits) {
    const int row = row_of("510300");
    const QModelIndex name = window->model().index(row, 1);
    auto double_click = [&] {
        const QPoint at = grid()->visualRect(name).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);  // a double-click's first press
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
    };
    QSignalSpy chosen(window.get(), &TForm_gpdm::chosen);
    // The row is scrolled into view so that its rectangle's centre lies inside the viewport where
    // the clicks land.
    grid()->scrollTo(name);
    go_to_row(row, 1);
    double_click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst()[0].toString(), "510300");
    EXPECT_FALSE(window->isVisible());
    // A double-click chooses the row but never opens an editor.
    EXPECT_EQ(grid()->viewport()->findChild<QLineEdit*>(), nullptr);  // no editor was opened

    window->show();
    // Activating the window and focusing the grid makes the key go to the grid as it would for a
    // user typing.
    QApplication::setActiveWindow(window.get());
    grid()->setFocus();
    go_to_row(row_of("600036"), 1);
    QTest::keyClick(grid(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // The spy was emptied by takeFirst above, so this entry comes from Enter alone. Index 1 is the
    // name.
    EXPECT_EQ(chosen.takeFirst()[1].toString(), "招商银行");
    EXPECT_FALSE(window->isVisible());

    window->show();
    go_to_row(row_of("600036"), 1);
    // Neither a double-click, F2 nor Enter opens an editor. Only the edit_cell button does, with
    // the cell's current text.
    QTest::keyClick(grid(), Qt::Key_F2);  // nor does the edit key
    EXPECT_EQ(grid()->viewport()->findChild<QLineEdit*>(), nullptr);
    click("edit_cell");
    auto* editor = grid()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "招商银行");
    editor->setText("招行");
    QTest::keyClick(editor, Qt::Key_Return);  // Enter in the editor ends the edit, it does not choose
    // The spy was emptied earlier, so a count of 0 means that Enter inside the editor did not emit
    // chosen.
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(window->isVisible());
    // Leaving the row writes the edit made through the button.
    go_to_row(0);
    EXPECT_EQ(stored("600036")->text("NAME"), "招行");
}

TEST_F(StockCodeWindowTest, TheSearchBoxFindsByCodeNameOrPinyinInitials) {
    auto* search = window->findChild<QLineEdit*>("search");
    auto* note = window->findChild<QLabel*>("search_note");
    ASSERT_NE(search, nullptr);
    // This returns the code of the grid's current row, which is where a successful search moves
    // the cursor.
    auto current_code = [&] { return cell(grid()->currentIndex().row(), 0); };
    // Cases show initials matched in either case, a name fragment, the first code in order with a
    // given prefix ("6000" finds 600000 before 600036), and a name matched regardless of case.
    const std::pair<const char*, const char*> cases[] = {
        {"zsyh", "600036"}, {"ZSYH", "600036"}, {"万科", "000002"}, {"6000", "600000"}, {"300etf", "510300"}};
    for (const auto& [typed, code] : cases) {
        // Each case starts with the cursor on the first row.
        go_to_row(0);
        search->setText(typed);
        EXPECT_EQ(current_code(), code) << typed;
        EXPECT_EQ(note->text(), "") << typed;
    }
    // Enter goes on to the next stock found (洋河 by its initials, the banks by theirs and
    // their names' second reading of 行), and round to the first again.
    search->setText("yh");
    // `found` gets the first match from typing, then one more for each of six Enters. That is
    // seven entries, with six distinct codes before the first comes round again.
    std::vector<std::string> found{current_code()};
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(search, Qt::Key_Return);
        found.push_back(current_code());
    }
    EXPECT_EQ(found, (std::vector<std::string>{"000001", "002304", "600000", "600036", "601166", "601398", "000001"}));

    go_to_row(3);
    // No stock matches, so the note says so and the cursor is not moved.
    search->setText("qqqq");
    EXPECT_EQ(note->text(), "找不到");
    EXPECT_EQ(grid()->currentIndex().row(), 3);  // the cursor stays
}

TEST_F(StockCodeWindowTest, HelpShowsItsMessage) {
    // Scripting the text is the assertion: TearDown fails if clicking help did not show exactly
    // this message.
    prompter.expect_message(
        "股票按代码排序；缩小股票显示范围可用下拉框;按确定按钮退出,股票和价格便填在上一窗口；价格更新和代码表补充可用"
        "主菜单中行情数据更新功能,代码表也可以手工补充,--用插入一行按钮插入一空行再填写代码名称及价格。");
    click("help");
}

}  // namespace
}  // namespace durafin::app
