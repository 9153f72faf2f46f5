// The page " 提成处理 " of the fund management window: the commission candidates of the last
// search, the two taking commands (enabled once a search found candidates), and the
// statistics window, one per page and kept, whose rate box the search reads.
#pragma once

#include <QWidget>

#include "app/models/query_model.h"
#include "core/fund/commission_form.h"
#include "core/shell/session.h"

class QPushButton;
class QTableView;

namespace durafin::app {

inline constexpr const char* kCommissionPageCaption = " 提成处理 ";

class TForm_tb;

class CommissionPage : public QWidget {
    Q_OBJECT
public:
    explicit CommissionPage(shell::Session& session, QWidget* parent = nullptr);

    QTableView* grid() const { return grid_; }
    const QueryModel& model() const { return model_; }
    TForm_tb* stats_window();

signals:
    // Commission was taken: the management window shows its investors' page again.
    void booked();

public slots:
    void search();         // "搜索可提记录"
    void book_selected();  // "指定代码类型提存"
    void book_all();       // "所有记录提存"
    void show_stats();     // "显示统计已撤资记录"
    void show_help();      // "帮助"

private:
    void reload();
    void after_booking(bool done);

    shell::Session& session_;
    fund::CommissionForm form_;
    QueryModel model_;
    QTableView* grid_ = nullptr;
    QPushButton* book_selected_ = nullptr;
    QPushButton* book_all_ = nullptr;
    TForm_tb* stats_ = nullptr;
};

}  // namespace durafin::app
