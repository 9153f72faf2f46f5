/*
 * Shows the order programs kept by programs_ in a drop-down and the chosen one in three boxes.
 * Each step that changes the chosen row (picking another, picking a file, closing) first writes
 * the boxes back with save_edits and then reloads them with fill, so typed edits survive the
 * switch. Each call into programs_ runs inside run_command with the session's prompter. row_ ties
 * the boxes to a stored row, and 0 means none is chosen.
 */
#include "app/shell/order_program_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QProcess>
#include <QVBoxLayout>

#include "app/gui_prompter.h"
#include "app/shell/help_window.h"
#include "app/widgets/controls.h"

namespace durafin::app {

TForm_wt::TForm_wt(shell::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), programs_(session.db(), session.prompter()) {
    setObjectName("TForm_wt");
    set_help_topic(this, "forwt");
    setWindowTitle(shell::kOrderProgramCaption);
    list_ = named_list("programs");
    connect(list_, &QComboBox::activated, this, &TForm_wt::choose);
    wtrj_ = named_box("wtrj");
    path_ = named_box("path");
    name_ = named_box("name");
    auto* fields = new QFormLayout;
    fields->addRow("委托程软件选择：", list_);
    fields->addRow("名称：", wtrj_);
    fields->addRow("路径：", path_);
    fields->addRow("程序名：", name_);
    auto* change = named_button("改路径及程序", "change_program");
    auto* close = named_button("关闭", "close");
    auto* help = named_button("帮助", "help");
    connect(change, &QPushButton::clicked, this, &TForm_wt::change_program);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [this] {
        run_command(session_.prompter(),
                    [&] { show_help_topic(this, session_.prompter(), session_.installation_dir(), "forwt"); });
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(button_row({change, close, help}));
    resize(520, 200);
}

void TForm_wt::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show the program asks for reloads the boxes; a spontaneous show from the window
    // system keeps their text.
    if (!event->spontaneous()) fill();
}

// The drop-down shows each program's name, file and folder, keyed by its row; the chosen
// row fills the boxes.
void TForm_wt::fill() {
    list_->clear();
    std::optional<shell::OrderProgram> chosen;
    std::vector<shell::OrderProgram> rows;
    run_command(session_.prompter(), [&] {
        rows = programs_.rows();
        chosen = programs_.chosen();
    });
    for (const shell::OrderProgram& p : rows)
        list_->addItem(QString::fromStdString(p.wtrj + "  " + p.name + "  " + p.path), QVariant::fromValue(p.row_id));
    row_ = chosen ? chosen->row_id : 0;
    // findData gives -1 when row_ is 0 or is not listed, which leaves the drop-down with no
    // current item.
    list_->setCurrentIndex(list_->findData(QVariant::fromValue(row_)));
    wtrj_->setText(chosen ? QString::fromStdString(chosen->wtrj) : QString());
    path_->setText(chosen ? QString::fromStdString(chosen->path) : QString());
    name_->setText(chosen ? QString::fromStdString(chosen->name) : QString());
}

void TForm_wt::save_edits() {
    // With no chosen row the boxes belong to no stored row, so nothing is written.
    if (row_ == 0) return;
    run_command(session_.prompter(), [&] {
        programs_.save(
            {row_, path_->text().toStdString(), name_->text().toStdString(), wtrj_->text().toStdString(), true});
    });
}

void TForm_wt::choose(int index) {
    // Saving first keeps the edits of the row being left; otherwise fill below would overwrite
    // them with the stored values.
    save_edits();
    // The item data is the row id that fill stored with each item.
    const std::int64_t row = list_->itemData(index).toLongLong();
    run_command(session_.prompter(), [&] { programs_.choose(row); });
    fill();
}

void TForm_wt::change_program() {
    const QString file =
        QFileDialog::getOpenFileName(this, "委托程序", QDir::homePath(), "程序 (*.exe *.bat *.com);;所有文件 (*)");
    if (!file.isEmpty()) program_chosen(file);
}

void TForm_wt::program_chosen(const QString& file) {
    save_edits();
    run_command(session_.prompter(), [&] {
        // With no chosen row, the file goes to a newly added row, and that row becomes row_.
        if (row_ == 0) row_ = programs_.add();
        programs_.set_file(row_, file.toStdString());
    });
    fill();
}

void TForm_wt::closeEvent(QCloseEvent* event) {
    save_edits();
    run_command(session_.prompter(), [&] { programs_.close(session_.installation_dir(), session_.data_dir()); });
    // The close goes ahead whether or not the saving and closing steps succeeded.
    event->accept();
}

void TForm_wt::start_program() {
    std::optional<std::filesystem::path> program;
    run_command(session_.prompter(), [&] { program = programs_.program_to_start(); });
    if (!program) {
        show();
        raise();
        return;
    }
    // The program runs detached, with its own folder as working directory; a failed start only
    // informs the user.
    if (!QProcess::startDetached(QString::fromStdString(program->string()), {},
                                 QString::fromStdString(program->parent_path().string())))
        session_.prompter().inform(shell::kStartFailed);
}

}  // namespace durafin::app
