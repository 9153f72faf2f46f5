// The corporate-action window (TForm_sp, "送股，配股和派发红利处理"): the account's list of
// bonus shares, rights issues and dividends, edited in its grid (the Down key on the last
// row appends a row), and applied to the holdings one at a time.
#pragma once

#include <QWidget>

#include <memory>

#include "app/models/table_model.h"
#include "core/ledger/corporate_actions.h"
#include "core/shell/session.h"
#include "core/tables/table.h"

class QCheckBox;
class QTableView;

namespace durafin::app {

class TForm_sp : public QWidget {
    Q_OBJECT
public:
    explicit TForm_sp(shell::Session& session, QWidget* parent = nullptr);
    ~TForm_sp() override;

    TableModel& model() { return *model_; }
    QTableView* grid() const { return grid_; }

public slots:
    void apply();      // "处理指定记录"
    void fill_name();  // "补股票名"
    void fetch();      // "取记录"
    void remove();     // "删记录"

signals:
    void changed();  // holdings rows changed: the main window re-runs its lists

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int64_t current_row_id() const;
    void reload_at(std::int64_t row_id);

    shell::Session& session_;
    ledger::CorporateActions actions_;
    tables::Table table_;
    std::unique_ptr<TableModel> model_;
    QTableView* grid_ = nullptr;
    QCheckBox* move_cash_ = nullptr;
};

}  // namespace durafin::app
