// The page "投资类型定义" of the fund management window: the list of investment types and
// the box "修改管理费用参数" that edits the selected one, each field saved when it is left.
// Until the management window hosts it, any window can.
#pragma once

#include <QWidget>

#include <map>
#include <string>

#include "app/models/query_model.h"
#include "core/fund/type_form.h"
#include "core/shell/session.h"

class QCheckBox;
class QLineEdit;
class QTableView;

namespace durafin::app {

inline constexpr const char* kTypePageCaption = "投资类型定义";

class TypePage : public QWidget {
    Q_OBJECT
public:
    explicit TypePage(shell::Session& session, QWidget* parent = nullptr);

    fund::TypeForm& form() { return form_; }
    QTableView* grid() const { return grid_; }
    QLineEdit* edit(const std::string& field) const { return edits_.at(field); }
    QCheckBox* check(const std::string& field) const { return checks_.at(field); }

public slots:
    void open_page();    // the window is shown: the grid on type "x"
    void leave_page();   // another page is chosen
    void insert_type();  // "插入新类型"
    void delete_type();  // "删除类型"
    void check_type();   // "检测冲突"

private:
    QWidget* build_box();
    QLineEdit* add_edit(const std::string& field, int width = 60);
    QCheckBox* add_check(const std::string& field, const char* caption);
    void set_field(const std::string& field, const std::string& text);
    void reload();
    void fill_box();

    shell::Session& session_;
    fund::TypeForm form_;
    QueryModel model_;
    QTableView* grid_ = nullptr;
    std::map<std::string, QLineEdit*> edits_;
    std::map<std::string, QCheckBox*> checks_;
    bool filling_ = false;
};

}  // namespace durafin::app
