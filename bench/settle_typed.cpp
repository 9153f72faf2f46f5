// The plain settlement of a broker's trade record typed order by order, for comparison with
// `durafin-cli import trades` (bench/import_compare.sh): each trade row of the record entered
// as a new order under the record's contract number and confirmed, each its own command as in
// the order window, with the type's fee rates; one holdings recalculation at the end. Cash
// rows are not typed.
//
// usage: settle_typed HOME ACCOUNT FILE QSDM ZJZH
#include <iostream>

#include "core/broker/trade_record.h"
#include "core/common/numbers.h"
#include "core/ledger/order_form.h"
#include "core/shell/session.h"

namespace {

using namespace durafin;

// Answers every question yes and shows nothing, as a user clicking through would.
class ClickThrough : public Prompter {
public:
    void inform(const std::string&) override {}
    bool ask(const std::string&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: settle_typed HOME ACCOUNT FILE QSDM ZJZH\n";
        return 2;
    }
    const broker::TradeFile file = broker::read_trade_file(argv[3]);
    ClickThrough prompter;
    SystemClock clock;
    shell::Login login(argv[1], prompter, clock);
    std::unique_ptr<shell::Session> session = login.log_in(argv[2], "");
    ledger::Orders& orders = session->orders();
    int settled = 0;
    for (const broker::TradeRow& row : file.rows) {
        const bool buying = row.kind == broker::ActionKind::Buy;
        if ((!buying && row.kind != broker::ActionKind::Sell) || !row.quantity || !row.price) continue;
        ledger::OrderFields f;
        f.qsdm = argv[4], f.zjzh = argv[5], f.gddm = row.shareholder_code, f.code = row.code;
        f.lx = session->lookups().code_to_lx(row.code);
        f.price = general_format(*row.price);
        f.quantity = general_format(*row.quantity);
        f.trade_date = row.date.iso();
        f.wth = row.contract_id;  // typed from the record, as the broker numbered the order
        f.wth = buying ? orders.buy(f) : orders.sell(f);
        f.order_date = row.date;
        f.quantity = general_format(buying ? *row.quantity : -*row.quantity);
        orders.confirm(f);
        ++settled;
    }
    ledger::with_recalculation(session->holdings(), [] {});
    std::cout << settled << "\n";
    return 0;
}
