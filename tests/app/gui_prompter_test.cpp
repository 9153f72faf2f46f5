// The desktop program's message boxes: Chinese standard buttons, a single Yes button for
// confirmations, and No as the default of a question whose Yes destroys data.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/gui_prompter.h"

namespace durafin::app {
namespace {

struct SeenBox {
    QStringList buttons;
    QString default_button;
};

// Looks at the message box the call opens and presses Enter in it.
template <class Call>
SeenBox press_enter_in_box(Call call) {
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        if (box->defaultButton()) seen.default_button = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    call();
    return seen;
}

TEST(GuiPrompter, ConfirmationsHaveOneYesButtonAndDestructiveQuestionsDefaultToNo) {
    GuiPrompter p;
    SeenBox done = press_enter_in_box([&] { p.acknowledge("买进处理成功,按Yes继续！"); });
    EXPECT_EQ(done.buttons, QStringList{"是(&Y)"});

    bool answer = false;
    SeenBox plain = press_enter_in_box([&] { answer = p.ask("继续吗？"); });
    EXPECT_EQ(plain.buttons.size(), 2);
    EXPECT_EQ(plain.default_button, "是(&Y)");
    EXPECT_TRUE(answer);

    SeenBox risky = press_enter_in_box([&] { answer = p.ask_default_no("拷贝将删除现有数据"); });
    EXPECT_EQ(risky.default_button, "否(&N)");
    EXPECT_FALSE(answer);  // a stray Enter changes nothing
}

// The day-file format test asks from the definitions window, a modal dialog over the quote
// window that stays on top: its questions open over the dialog and stay on top themselves.
TEST(GuiPrompter, AQuestionOpensAboveTheModalWindowThatAsksIt) {
    QWidget quotes(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    quotes.show();
    QDialog definitions(&quotes);
    definitions.setWindowModality(Qt::ApplicationModal);
    definitions.show();
    GuiPrompter p;
    const QWidget* owner = nullptr;
    bool on_top = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        owner = box->parentWidget();
        on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(p.ask_default_no("20150116这是最近日期吗? 请仔细回答!"));
    EXPECT_EQ(owner, &definitions);
    EXPECT_TRUE(on_top);
}

}  // namespace
}  // namespace durafin::app
