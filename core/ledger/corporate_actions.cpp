// Corporate actions. An action is checked whole before the walk (its fields, whether it
// was applied, its type, and with cash the cash row of every lot it touches), so that a
// refusal writes nothing; then the lots, the cash rows and the action row are written in
// one command. A dividend's cash is the net amount the action row records; for a type whose
// dividends are taxed by holding period it is the gross amount (the row's tax rate is not
// applied: the tax comes when the shares are sold). Each account's dividend is recorded, and
// the purchases the sales take their shares from follow the action (dividend_tax.h).
#include "core/ledger/corporate_actions.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <set>
#include <tuple>

#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/ledger/dividend_tax.h"
#include "core/ledger/holdings.h"
#include "core/reference/type_options.h"
#include "core/tables/installation.h"

namespace durafin::ledger {

namespace fs = std::filesystem;
using tables::Tr2Row;

namespace {

// How many rows back from the owner's last row "取记录" looks.
constexpr int kFetchBack = 10;

std::string whole(double x) { return std::to_string(trunc_whole(x)); }

// What an action gave one holder: the shares entitled and the cash moved.
struct HolderShare {
    double shares = 0, money = 0;
};
using HolderKey = std::tuple<std::string, std::string, std::string>;  // qsdm, zjzh, gddm

// Records, after the walk, what the action did for each holder: the new purchase of rights
// shares, or the dividend credited when its cash moved.
void record_holders(tables::Database& db, const ActionRow& a, const std::string& type, bool cash_moved,
                    const std::map<HolderKey, HolderShare>& holders) {
    const double k = a.num * 0.1;
    for (const auto& [key, share] : holders) {
        const Holder holder{std::get<0>(key), std::get<1>(key), std::get<2>(key), a.code};
        if (type == "p") record_purchase(db, holder, a.dj_date, k * share.shares);
        if (type != "h" || !cash_moved) continue;
        const double gross = to_decimals(k * share.shares, 2), net = to_decimals(share.money, 2);
        record_credit(db, {a.dj_date, holder, share.shares, k, gross, to_decimals(gross - net, 2), net});
    }
}

}  // namespace

const tables::TableDef& ActionRow::def() {
    static const tables::TableDef& t = tables::table_def("sph");
    return t;
}

ActionRow ActionRow::from_record(const tables::Record& r) {
    ActionRow a;
    a.row_id = r.row_id();
    a.dj_date = Date::parse(r.text("Dj_date"));
    a.code = r.text("Code"), a.name = r.text("Name"), a.sph = r.text("Sph");
    a.num = r.number("Num"), a.price = r.number("Price"), a.tax = r.number("Tax");
    a.amt1 = r.text("Amt1"), a.amt2 = r.text("Amt2"), a.amt12 = r.text("Amt12");
    return a;
}

tables::Record ActionRow::to_record() const {
    tables::Record r(def());
    r.set_row_id(row_id);
    r.set_date("Dj_date", dj_date);
    r.set_text("Code", code), r.set_text("Name", name), r.set_text("Sph", sph);
    r.set_number("Num", num), r.set_number("Price", price), r.set_number("Tax", tax);
    r.set_text("Amt1", amt1), r.set_text("Amt2", amt2), r.set_text("Amt12", amt12);
    return r;
}

std::string future_action_question(const Date& dj_date) {
    return "登记日" + dj_date.iso() + "在今天之后，此时处理将漏掉登记日前新买的股票；现在就处理吗？";
}

CorporateActions::CorporateActions(tables::Database& db, reference::StockList& stocks, Prompter& prompter, Clock& clock,
                                   fs::path installation_dir, std::string subdir)
    : db_(db),
      stocks_(stocks),
      prompter_(prompter),
      clock_(clock),
      installation_dir_(std::move(installation_dir)),
      subdir_(std::move(subdir)) {}

std::vector<ActionRow> CorporateActions::rows() { return tables::load_rows<ActionRow>(db_, "primary"); }

int CorporateActions::apply(std::int64_t row_id, bool move_cash) {
    if (std::optional<tables::Record> rec = db_.read(ActionRow::def(), row_id)) {
        const ActionRow a = ActionRow::from_record(*rec);
        if (trim(a.amt1).empty() && a.dj_date > clock_.today() &&
            !prompter_.ask_default_no(future_action_question(a.dj_date)))
            return 0;
    }
    int n = 0;
    float held = 0, added = 0;  // H and G
    bool by_holding = false;    // a dividend paid gross, its tax charged at the sale
    db_.command([&] {
        // Read and checked inside the write transaction: of two programs applying one action
        // at once, the second finds it already applied.
        std::optional<tables::Record> rec = db_.read(ActionRow::def(), row_id);
        if (!rec) throw std::invalid_argument("送配文件没有第" + std::to_string(row_id) + "行");
        ActionRow a = ActionRow::from_record(*rec);
        if (trim(a.code).empty() || a.dj_date.empty() || a.num == 0) stop_with(prompter_, kActionIncomplete);
        if (!trim(a.amt1).empty()) stop_with(prompter_, kActionDone);
        const std::string type = trim(a.sph);
        if (type != "s" && type != "p" && type != "h") stop_with(prompter_, kActionWrongType);
        std::vector<Tr2Row> lots = tables::load_rows<Tr2Row>(
            db_, "No_PC", {"\"CODE\" = ? AND \"DATE1\" <= ? AND \"WTH\" = ''", {a.code, a.dj_date.iso()}});
        std::map<std::pair<std::string, std::string>, Tr2Row> cash;
        if (move_cash && type != "s")
            for (const Tr2Row& lot : lots) {
                auto key = std::make_pair(lot.qsdm, lot.zjzh);
                if (cash.count(key)) continue;
                std::optional<Tr2Row> row = cash_row(db_, lot.qsdm, lot.zjzh);
                if (!row) stop_with(prompter_, kNoCashRow);
                cash.emplace(key, *row);
            }
        const double k = a.num * 0.1;
        const std::string num = general_format(a.num);
        std::map<HolderKey, HolderShare> holders;
        std::map<std::string, bool> gross_types;  // each type's option, looked up once
        for (Tr2Row& lot : lots) {
            const double amt = lot.amt;
            held += static_cast<float>(amt);
            ++n;
            double money = 0;  // what the lot's account cash moves by
            if (type == "s") {
                added += static_cast<float>(k * amt);
                lot.amt = amt * (1 + k);
                lot.price1 = lot.price1 / (1 + k);
                lot.note += "送" + num;
            } else if (type == "p") {
                added += static_cast<float>(k * amt);
                lot.amt = amt * (1 + k);
                lot.price1 = (lot.price1 * 10 + a.num * a.price) / (a.num + 10);
                lot.note += "配" + num;
                money = -k * amt * a.price;
            } else {
                auto [known, fresh] = gross_types.try_emplace(lot.lx);
                if (fresh) known->second = reference::dividend_tax_by_holding(db_, lot.lx);
                const bool gross = known->second;
                by_holding = by_holding || gross;
                const double net = (1 - (gross ? 0 : a.tax)) * k;
                added += static_cast<float>(net * amt);
                lot.price1 = lot.price1 - net;
                lot.note += "派" + num;
                money = net * amt;
            }
            lot.note = cut_gbk(lot.note, 10);
            tables::save_row(db_, lot);
            const bool moved = cash.count({lot.qsdm, lot.zjzh}) > 0;
            if (moved) cash[{lot.qsdm, lot.zjzh}].amt += money;
            HolderShare& share = holders[{lot.qsdm, lot.zjzh, lot.gddm}];
            share.shares += amt;
            share.money += moved ? money : 0;
        }
        for (auto& [key, row] : cash) tables::save_row(db_, row);
        record_holders(db_, a, type, move_cash, holders);
        if (type == "s") add_bonus_shares(db_, a.code, a.dj_date, k);
        if (by_holding) credit_dividend_per_share(db_, a.code, a.dj_date, k);
        a.amt1 = whole(held) + "股";
        if (type == "h") {
            a.amt2 = whole(added) + "元";
            a.amt12 = whole(held) + "股";
        } else {
            a.amt2 = whole(added) + "股";
            a.amt12 = whole(static_cast<double>(held) + added) + "股";
        }
        tables::save_row(db_, a);
    });
    prompter_.inform(std::to_string(n) + "个记录中有," + whole(held) + "股；处理成功！" +
                     (by_holding ? kGrossDividend : ""));
    return n;
}

std::int64_t CorporateActions::fill_name() {
    std::int64_t filled = 0;
    db_.command([&] {
        for (ActionRow& a : rows()) {
            if (!trim(a.name).empty()) continue;
            a.name = stocks_.code_to_name(trim(a.code));
            tables::save_row(db_, a);
            filled = a.row_id;
            return;
        }
    });
    return filled;
}

int CorporateActions::fetch() {
    if (subdir_ == tables::kOwnerSubdir) stop_with(prompter_, kFetchFromOwnerRefused);
    const fs::path file = installation_dir_ / tables::kOwnerSubdir / tables::kAccountFile;
    if (!fs::exists(file)) throw tables::DatabaseError("找不到帐户数据文件" + file.string());
    std::vector<tables::Record> owner;
    try {
        SQLite::Database src(file.string(), SQLite::OPEN_READONLY);
        src.setBusyTimeout(tables::kBusyTimeoutMs);
        SQLite::Statement q(src,
                            "SELECT \"Dj_date\", \"Code\", \"Name\", \"Sph\", \"Num\", \"Price\", \"Tax\" FROM sph "
                            "ORDER BY \"Dj_date\", \"Code\", rowid");
        while (q.executeStep()) {
            tables::Record r(ActionRow::def());
            for (int i = 0; i < 7; ++i) r.set_text(q.getColumn(i).getName(), q.getColumn(i).getString());
            owner.push_back(std::move(r));
        }
    } catch (const SQLite::Exception& e) {
        throw tables::DatabaseError("读数据文件" + file.string() + "时出错: " + e.what());
    }
    int appended = 0;
    db_.command([&] {
        std::set<std::pair<std::string, std::string>> have;
        for (const ActionRow& a : rows()) have.emplace(a.dj_date.iso(), a.code);
        const size_t from = owner.size() > kFetchBack + 1 ? owner.size() - kFetchBack - 1 : 0;
        for (size_t i = from; i < owner.size(); ++i) {
            tables::Record& r = owner[i];
            if (have.count({r.text("Dj_date"), r.text("Code")})) continue;
            db_.insert(r);
            ++appended;
        }
    });
    return appended;
}

void CorporateActions::remove(std::int64_t row_id) {
    db_.command([&] {
        if (!db_.read(ActionRow::def(), row_id)) stop_with(prompter_, "送配文件没有第" + std::to_string(row_id) + "行");
        db_.remove(ActionRow::def(), row_id);
    });
}

}  // namespace durafin::ledger
