// "table": the CLI's grid editor over any catalogue table, with the same parsing, widths
// and cuts as the grids.
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/record_stream.h"
#include "core/tables/database.h"
#include "core/tables/filter.h"
#include "core/tables/rows.h"

namespace durafin::cli {

namespace {

using namespace durafin::tables;
using nlohmann::json;

struct Assignment {
    std::string field, value;
};

Assignment split_assignment(const std::string& text) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) throw std::invalid_argument("应为 字段=值: \"" + text + "\"");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

Record existing_row(Database& db, const TableDef& t, std::int64_t row) {
    std::optional<Record> r = db.read(t, row);
    if (!r) throw std::invalid_argument("表" + t.file + "没有第" + std::to_string(row) + "行");
    return *r;
}

inline constexpr const char* kMaskedPassword = "********";
inline constexpr const char* kAccountListOwnCommands = "管理帐户清单只能由管理帐户和口令命令修改";

// The account list holds every account's password hash and data directory: only its own
// commands write it, never the generic table editor.
const TableDef& writable_table(Context& ctx, const std::string& name) {
    const TableDef& t = table_def(name);
    if (&t == &AccountRow::def()) stop_with(ctx.prompter(), kAccountListOwnCommands);
    return t;
}

// A row of the account list as it is shown: a password hash would let anyone who reads
// it guess the password offline, so only whether there is a password shows.
Record without_password_hash(Record r) {
    if (!r.text("User_password").empty()) r.set_text("User_password", kMaskedPassword);
    return r;
}

void assign(Record& r, const std::vector<std::string>& assignments) {
    for (const auto& text : assignments) {
        Assignment a = split_assignment(text);
        r.set_typed(a.field, a.value);
    }
}

struct TableArgs {
    std::string name;
    std::vector<std::string> where;
    std::string order;
    std::vector<std::string> values;
    std::int64_t row = 0;
};

void list(Context& ctx) {
    Database& db = ctx.session().db();
    json out = json::array();
    for (const TableDef& t : catalogue()) {
        int rows = db.count(t);
        const char* alias = t.alias == Alias::Curr ? "curr" : "wsp";
        if (ctx.options.json) out.push_back({{"name", t.name}, {"file", t.file}, {"alias", alias}, {"rows", rows}});
        else std::cout << t.name << '\t' << t.file << '\t' << alias << '\t' << rows << '\n';
    }
    if (ctx.options.json) std::cout << json_text(out) << "\n";
}

void dump(Context& ctx, const TableArgs& a) {
    const TableDef& t = table_def(a.name);
    Condition where;
    for (const auto& text : a.where) {
        Assignment w = split_assignment(text);
        Condition one = field_matches(t, w.field, w.value);
        where.sql += (where.sql.empty() ? "" : " AND ") + one.sql;
        where.values.insert(where.values.end(), one.values.begin(), one.values.end());
    }
    // Every row in the order it was written unless an order is named: the default order of
    // a table may leave rows out (the open-rows order of tr2 hides every closed row).
    const std::string order = a.order.empty() ? kNaturalOrder : a.order;
    RecordStream out(std::cout, t, ctx.options.json);
    const bool account_list = &t == &AccountRow::def();
    ctx.session().db().each(t, order, where, [&out, account_list](const Record& r) {
        out.row(account_list ? without_password_hash(r) : r);
    });
    out.finish();
}

void append(Context& ctx, const TableArgs& a) {
    const TableDef& t = writable_table(ctx, a.name);
    Database& db = ctx.session().db();
    Record r(t);
    assign(r, a.values);
    db.command([&] { db.insert(r); });
    std::cout << r.row_id() << '\n';
}

// The row is read inside the command, which holds the write lock, and only the fields
// given are written.
void update(Context& ctx, const TableArgs& a) {
    const TableDef& t = writable_table(ctx, a.name);
    Database& db = ctx.session().db();
    db.command([&] {
        const Record before = existing_row(db, t, a.row);
        Record r = before;
        assign(r, a.values);
        db.update_if_unchanged(r, before);
    });
}

void remove(Context& ctx, const TableArgs& a) {
    const TableDef& t = writable_table(ctx, a.name);
    Database& db = ctx.session().db();
    db.command([&] {
        existing_row(db, t, a.row);
        db.remove(t, a.row);
    });
}

}  // namespace

void add_table_commands(CLI::App& app, Context& ctx) {
    auto args = std::make_shared<TableArgs>();
    CLI::App* table = app.add_subcommand("table", "表的查看和编辑")->require_subcommand(1);

    table->add_subcommand("list", "列出所有的表")->callback([&ctx] { list(ctx); });

    CLI::App* d = table->add_subcommand("dump", "列出表的所有记录 (默认按自然顺序)");
    d->add_option("name", args->name, "表名(tr2, tr2.dbf, Fund2.DB ...)")->required();
    d->add_option("--where", args->where, "字段=值 (*为通配符)");
    d->add_option("--order", args->order, "按这个索引的顺序和范围 (No_PC, For_PC, natural ...)");
    d->callback([&ctx, args] { dump(ctx, *args); });

    CLI::App* ap = table->add_subcommand("append", "添加一条记录，打印它的行号");
    ap->add_option("name", args->name)->required();
    ap->add_option("values", args->values, "字段=值 ...");
    ap->callback([&ctx, args] { append(ctx, *args); });

    CLI::App* up = table->add_subcommand("update", "修改一条记录");
    up->add_option("name", args->name)->required();
    up->add_option("--row", args->row, "行号 (_row)")->required();
    up->add_option("values", args->values, "字段=值 ...")->required();
    up->callback([&ctx, args] { update(ctx, *args); });

    CLI::App* del = table->add_subcommand("delete", "删除一条记录");
    del->add_option("name", args->name)->required();
    del->add_option("--row", args->row, "行号 (_row)")->required();
    del->callback([&ctx, args] { remove(ctx, *args); });
}

}  // namespace durafin::cli
