// The grouping window (TForm_devide): the current portfolio by code (groups.db) and the
// division by type and variety (devision.DB), each group typed in its grid and written at
// once; "从持仓文件再生", "分组:由右确定左" and "确定退出". Closing it tells its owner, so
// that the optimisation window recomputes its current allocation.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "core/analysis/grouping.h"
#include "core/shell/session.h"

class QTableView;

namespace durafin::app {

// A grid over one of the two tables; only the group column is typed into.
class GroupingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GroupingModel(analysis::Grouping& grouping, Prompter& prompter, bool by_type, QObject* parent = nullptr);
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    analysis::Grouping& grouping_;
    Prompter& prompter_;
    bool by_type_;
    std::vector<analysis::GroupRow> groups_;
    std::vector<analysis::DevisionRow> devisions_;
};

class TForm_devide : public QWidget {
    Q_OBJECT
public:
    // Creation refreshes groups.db from the holdings.
    explicit TForm_devide(shell::Session& session, QWidget* parent = nullptr);

    GroupingModel& left() { return *left_; }
    GroupingModel& right() { return *right_; }

public slots:
    void regenerate();           // "从持仓文件再生"
    void apply_right_to_left();  // "分组:由右确定左"

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    shell::Session& session_;
    analysis::Grouping grouping_;
    GroupingModel* left_ = nullptr;
    GroupingModel* right_ = nullptr;
};

}  // namespace durafin::app
