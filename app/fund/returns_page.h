// The page "投资人收益率" of the fund management window: each investor's money put in and
// taken out, value, gain and the two yearly returns side by side (the investor's own,
// money-weighted, and the unit price's), with the whole fund's line last, over a span the
// two date boxes give (empty: the whole ledger). Read afresh each time the page shows.
#pragma once

#include <QWidget>

#include "app/models/query_model.h"
#include "core/shell/session.h"

class QLineEdit;
class QTableView;

namespace durafin::app {

inline constexpr const char* kReturnsPageCaption = "投资人收益率";

class ReturnsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReturnsPage(shell::Session& session, QWidget* parent = nullptr);

    QTableView* grid() const { return grid_; }
    const QueryModel& model() const { return model_; }
    QLineEdit* from() const { return from_; }
    QLineEdit* to() const { return to_; }

public slots:
    void reload();  // "计算"

protected:
    void showEvent(QShowEvent* event) override;

private:
    shell::Session& session_;
    QueryModel model_;
    QTableView* grid_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
};

}  // namespace durafin::app
