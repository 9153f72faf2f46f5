// The quote program definitions window over the demo book's definitions: a form of one
// row at a time, written when it is left.
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/demo_main_window.h"
#include "app/marketdata/quote_source_window.h"

namespace durafin::app {
namespace {

class QuoteSourceWindowTest : public DemoMainWindowTest {
protected:
    // The stored row of a source key, if any.
    std::optional<tables::Record> stored(const std::string& key) {
        std::vector<tables::Record> rows =
            main->session().db().select(tables::table_def("hq_path"), "", {"\"HQCODE\" = ?", {key}});
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }
    static QString box(QuoteSourceWindow& w, const char* field) { return w.findChild<QLineEdit*>(field)->text(); }
    static void type(QuoteSourceWindow& w, const char* field, const char* text) {
        w.findChild<QLineEdit*>(field)->setText(QString::fromUtf8(text));
    }
    static void click(QuoteSourceWindow& w, const char* button) { w.findChild<QPushButton*>(button)->click(); }
    int row_of(QuoteSourceWindow& w, const char* key) {
        const QAbstractItemModel* m = w.rows()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, w.rows()->modelColumn()).data().toString() == key) return r;
        return -1;
    }
};

TEST_F(QuoteSourceWindowTest, FormShowsTheChosenSourceAndWritesAnEditWhenTheRowIsLeft) {
    QuoteSourceWindow w(main->session(), main);
    EXPECT_EQ(box(w, "HQCODE"), "tdx");  // the source marked NOW
    EXPECT_EQ(box(w, "SHSUBPATH"), "\\vipdoc\\sh\\lday");
    EXPECT_EQ(box(w, "LENGTH"), "32");
    EXPECT_EQ(box(w, "TYPE"), "2");

    type(w, "HQNAME", "通达信新版");
    type(w, "SZCODEFILE", "szm.tnf");
    type(w, "SZC1", "3");
    w.go_to(row_of(w, "qlong"));
    EXPECT_EQ(box(w, "HQCODE"), "qlong");
    EXPECT_EQ(box(w, "LENGTH"), "40");
    const tables::Record tdx = *stored("tdx");
    EXPECT_EQ(tdx.text("HQNAME"), "通达信新版");
    EXPECT_EQ(tdx.text("SZCODEFILE"), "szm.tnf");
    EXPECT_EQ(tdx.integer("SZC1"), 3);

    // The box stops at the field's eight bytes; a text of wide characters that still does
    // not fit is refused with its message naming the field, never cut.
    EXPECT_EQ(w.findChild<QLineEdit*>("HQCODE")->maxLength(), 8);
    prompter.expect_message("软件码最多8个字符(汉字占两个): \"钱龙行情软件\"太长");
    type(w, "HQCODE", "钱龙行情软件");
    w.go_to(row_of(w, "tdx"));
    EXPECT_TRUE(stored("qlong"));
    EXPECT_FALSE(stored("钱龙行情软件"));
}

TEST_F(QuoteSourceWindowTest, NewRowIsStoredAndChosenByOkAndDeleteRemovesTheShownRow) {
    const int before = main->session().db().count(tables::table_def("hq_path"));
    {
        QuoteSourceWindow w(main->session(), main);
        click(w, "add_row");
        EXPECT_EQ(w.current_row(), before);
        EXPECT_EQ(box(w, "HQCODE"), "");
        type(w, "HQCODE", "mine");
        type(w, "HQNAME", "自编");
        type(w, "PATH", "/opt/mine");
        type(w, "TAIL", "day");
        type(w, "LENGTH", "32");
        type(w, "TYPE", "3");
        click(w, "choose");
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    const marketdata::QuoteSource chosen = *main->session().quote_sources().current();
    EXPECT_EQ(chosen.hqcode, "mine");
    EXPECT_EQ(chosen.hqname, "自编");
    EXPECT_EQ(chosen.path, "/opt/mine");
    EXPECT_EQ(chosen.length, 32);
    EXPECT_EQ(chosen.type, "3");
    EXPECT_FALSE(stored("tdx")->boolean("NOW"));

    // 新建 stores the edit of the shown row first; a new row left empty is not stored.
    {
        QuoteSourceWindow w(main->session(), main);
        EXPECT_EQ(box(w, "HQCODE"), "mine");
        type(w, "NOTE", "自己的日线");
        click(w, "add_row");
        EXPECT_EQ(stored("mine")->text("NOTE"), "自己的日线");
        w.go_to(row_of(w, "eye98"));
        EXPECT_EQ(main->session().db().count(tables::table_def("hq_path")), before + 1);

        const std::string question = "删除这个行情软件的定义吗？\neye98 慧眼98";
        prompter.expect_default_no_question(question, false);  // No keeps it
        click(w, "delete_row");
        EXPECT_TRUE(stored("eye98"));
        EXPECT_EQ(box(w, "HQCODE"), "eye98");
        prompter.expect_default_no_question(question, true);
        click(w, "delete_row");
        EXPECT_FALSE(stored("eye98"));
        EXPECT_EQ(row_of(w, "eye98"), -1);
        EXPECT_FALSE(box(w, "HQCODE").isEmpty());  // a neighbour is shown
        EXPECT_EQ(main->session().db().count(tables::table_def("hq_path")), before);
    }
    EXPECT_EQ(main->session().quote_sources().current()->hqcode, "mine");  // closed without 确定退出
}

}  // namespace
}  // namespace durafin::app
