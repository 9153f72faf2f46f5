/*
 * Page for editing investment types. A grid lists the types, and a box beside it shows the fee
 * parameters of the type selected in a fund::TypeForm. Each edit and check box is stored under its
 * field name; finishing an edit or clicking a box sends that one field to the form through
 * set_field, and then reload rereads the grid and refills the box from the form. The filling_ flag
 * marks the page's own writes into the widgets, so that those writes are not taken for user edits
 * or selection changes. Commands run through run_command, which reports failures through the
 * prompter.
 */
#include "app/fund/investment_type_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/fund/fund_grids.h"
#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"
#include "app/widgets/delete_question.h"
#include "core/common/numbers.h"

namespace durafin::app {

namespace {

// The notes are placed by index, not in array order: [2] after item 5, [0] after item 6, and [1]
// and [3] at the end of the box.
const char* const kNotes[] = {
    "(在撤资时扣除,基金价值用期初和期末的平均值，e1和e2只需填一个，另一个自动算出)",
    "* 未打钩的选项，后面数据无用;",
    "(否则四个底限e9,e3,e5,e7皆按投资时间长短减小或放大; 应有e7>e5>e3>=e9)",
    "(赢利指扣除佣金，手续费，提成之前的管理帐户赢利)",
};
constexpr const char* kDeleteQuestion = "删除这个投资类型吗？";

}  // namespace

TypePage::TypePage(shell::Session& session, QWidget* parent)
    : QWidget(parent), session_(session), form_(session.db(), session.prompter()) {
    setObjectName("types");
    setWindowTitle(kTypePageCaption);
    set_help_topic(this, "investtype");
    grid_ = row_grid(&model_, "type_grid");
    grid_->setMaximumWidth(220);
    // Only a user's row change selects a type in the form; while reload moves the grid itself,
    // filling_ blocks this handler.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& at) {
        if (filling_ || !at.isValid()) return;
        form_.select(current_row_id(*grid_, model_));
        fill_box();
    });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(build_box(), 1);
    reload();
}

QLineEdit* TypePage::add_edit(const std::string& field, int width) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromStdString(field));
    e->setFixedWidth(width);
    // The map key is the field name, which both set_field and fill_box use to reach the record's
    // field.
    edits_[field] = e;
    connect(e, &QLineEdit::editingFinished, this, [this, e, field] {
        // editingFinished also fires when focus leaves an unchanged edit; isModified, which
        // fill_box clears, makes only real user changes be saved.
        if (!filling_ && e->isModified()) set_field(field, e->text().trimmed().toStdString());
    });
    return e;
}

QCheckBox* TypePage::add_check(const std::string& field, const char* caption) {
    auto* c = new QCheckBox(caption);
    c->setObjectName(QString::fromStdString(field));
    checks_[field] = c;
    // clicked comes only from the user, never from setChecked, so fill_box needs no guard here.
    // The value is stored as "1" or "0".
    connect(c, &QCheckBox::clicked, this, [this, field](bool on) { set_field(field, on ? "1" : "0"); });
    return c;
}

QWidget* TypePage::build_box() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel("注释：本软件允许一个管理帐户以混合基金的形式接受多种不同方式的投资"));
    auto* names = new QHBoxLayout;
    names->addWidget(new QLabel("投资类型码："));
    names->addWidget(add_edit("Xabc", 40));
    names->addWidget(new QLabel("投资类型:"));
    names->addWidget(add_edit("Note", 160));
    names->addStretch(1);
    v->addLayout(names);

    auto* box = new QGroupBox("修改管理费用参数");
    box->setObjectName("parameters");
    auto* g = new QGridLayout(box);
    int row = 0;
    // A switch, then its fields with the text between them.
    auto line = [&](QWidget* first, std::initializer_list<QWidget*> rest) {
        auto* h = new QHBoxLayout;
        h->addWidget(first);
        for (QWidget* w : rest) h->addWidget(w);
        h->addStretch(1);
        g->addLayout(h, row++, 0);
    };
    line(add_check("C5", "1.管理人保证年收益"),
         {add_edit("E9"), new QLabel(" %(e9), 不足部分赔偿      %(e10)"), add_edit("E10")});
    line(add_check("C2", "2.按赢利提成,年超过"),
         {add_edit("E3"), new QLabel("%(e3)的部分提      %(e4)"), add_edit("E4")});
    line(add_check("C3", "3.年超过"), {add_edit("E5"), new QLabel(" %(e5)的部分增提      %(e6)"), add_edit("E6")});
    line(add_check("C4", "4.年超过"), {add_edit("E7"), new QLabel("%(e7)的部分再增提      %(e8)"), add_edit("E8")});
    line(add_check("C8", "5.时间不足一年时, 唯后两个底限(e5,e7)不按比例缩小"), {});
    g->addWidget(new QLabel(kNotes[2]), row++, 0);
    line(add_check("C1", "6.有固定佣金,每天提基金价值的 "),
         {add_edit("E1"), new QLabel(" %(e1),相当年      %(e2)"), add_edit("E2")});
    g->addWidget(new QLabel(kNotes[0]), row++, 0);
    line(add_check("C9", "7.资金进出手续费(仅撤资时扣除)是基金价值的      %(e12)"), {add_edit("E12")});
    line(add_check("C6", "8.投资时间不短于        (e11) 天(打印阶段报告时用到)"), {add_edit("E11")});
    line(new QLabel("9. 提成日：自投资日或上次提成日起不少于           (e13) 天"), {add_edit("E13")});
    // The box is never shown, but it stays in checks_, so fill_box still sets it from the record.
    add_check("C7", "C7")->hide();  // cleared with the fixed fee, never shown
    g->addWidget(new QLabel(kNotes[1]), row++, 0);
    g->addWidget(new QLabel(kNotes[3]), row++, 0);
    v->addWidget(box);

    auto* buttons = new QHBoxLayout;
    add_command(buttons, "插入新类型", "insert_type", this, &TypePage::insert_type);
    add_command(buttons, "删除类型", "delete_type", this, &TypePage::delete_type);
    add_command(buttons, "检测冲突", "check_type", this, &TypePage::check_type);
    add_command(buttons, "帮助", "type_help", this, [this] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "investtype"); });
    });
    buttons->addStretch(1);
    v->addLayout(buttons);
    v->addStretch(1);
    return page;
}

void TypePage::set_field(const std::string& field, const std::string& text) {
    run_command(session_.prompter(), [&] { form_.set(field, text); });
    // The page reloads even when the form refused the value, so the box then shows what the form
    // kept instead of the rejected text.
    reload();
}

// The grid read again, on the selected type, and the box filled from it.
void TypePage::reload() {
    // While this flag is set, moving the current row does not change the form's selection.
    filling_ = true;
    show_query(*grid_, model_, fund::type_listing(session_.db()), {"码", "类型及说明"});
    // Rows are walked until the current row's id matches the form's selected type. If none
    // matches, the last row stays current. An empty grid skips the loop.
    for (int r = 0; r < model_.rowCount(); ++r) {
        grid_->setCurrentIndex(model_.index(r, 0));
        if (current_row_id(*grid_, model_) == form_.selected()) break;
    }
    filling_ = false;
    fill_box();
}

void TypePage::fill_box() {
    filling_ = true;
    // Every edit and check box is refilled from one record of the form's current type, each by its
    // field name.
    const tables::Record r = form_.current().to_record();
    for (auto& [field, e] : edits_) {
        e->setText(QString::fromStdString(r.text(field)));
        // Clearing the modified flag stops the refill from being saved later as a user change.
        e->setModified(false);
    }
    for (auto& [field, c] : checks_) c->setChecked(r.boolean(field));
    filling_ = false;
}

void TypePage::open_page() {
    form_.show();
    reload();
}

// The form is told first, then the grid and box are reread from whatever it kept.
void TypePage::leave_page() {
    run_command(session_.prompter(), [&] { form_.leave_page(); });
    reload();
}

void TypePage::insert_type() {
    run_command(session_.prompter(), [&] { form_.insert_new(); });
    reload();
}

void TypePage::delete_type() {
    run_command(session_.prompter(), [&] {
        const fund::InvestmentType t = form_.current();
        // The question names the type's code and note. A selection of 0 is skipped without asking.
        if (form_.selected() != 0 && ask_delete(session_.prompter(), kDeleteQuestion, named_row({t.xabc, t.note})))
            form_.remove();
    });
    reload();
}

void TypePage::check_type() {
    // No reload follows, since checking changes no data.
    run_command(session_.prompter(), [&] { form_.check(); });
}

}  // namespace durafin::app
