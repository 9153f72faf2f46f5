/*
 * Keeps two tables of group assignments (0 to 3) in step with the holdings table tr2. refresh
 * gives "groups" one row per held code, and regenerate gives "devision" one row per type or per
 * code, depending on the type's margin ratio. apply_right_to_left copies the devision groups onto
 * the groups rows. The two table updates read the ledger through each_ledger_entry, add missing
 * rows with default_group, remove rows no longer wanted and run their changes inside db_.command;
 * set_group writes one row's group after checking its range.
 */
#include "core/analysis/grouping.h"

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/common/text.h"
#include "core/tables/catalogue.h"
#include "core/tables/holdings_codes.h"

namespace durafin::analysis {

using tables::Record;

namespace {

struct LedgerEntry {
    std::string code, lx, lxm, name;
};

// Every holdings record, whatever its mark, in table order, handed on one at a time: a book
// may hold 100,000 lots, and each is looked at once.
void each_ledger_entry(tables::Database& db, const std::function<void(const LedgerEntry&)>& visit) {
    // The visitor receives the same entry object each time, overwritten before every call, so it
    // must copy whatever it keeps.
    SQLite::Statement& st = db.statement("SELECT \"CODE\", \"LX\", \"LXM\", \"NAME\" FROM tr2 ORDER BY rowid");
    LedgerEntry e;
    while (st.executeStep()) {
        e.code = st.getColumn(0).getString(), e.lx = st.getColumn(1).getString();
        e.lxm = st.getColumn(2).getString(), e.name = st.getColumn(3).getString();
        visit(e);
    }
}

const tables::TableDef& groups_def() { return tables::table_def("groups"); }
const tables::TableDef& devision_def() { return tables::table_def("devision"); }

GroupRow group_row(const Record& r) {
    return {r.row_id(), static_cast<int>(r.integer("Group")), r.text("Code"), r.text("Name"), r.text("Lx")};
}
DevisionRow devision_row(const Record& r) {
    return {r.row_id(),     r.text("Lx"),   r.text("Lxm"),
            r.text("Code"), r.text("Name"), static_cast<int>(r.integer("Group"))};
}

void write_group(tables::Database& db, const tables::TableDef& t, std::int64_t row_id, int group) {
    std::optional<Record> r = db.read(t, row_id);
    // The row is read afresh, so writing to a row removed since it was listed throws instead of
    // writing.
    if (!r) throw std::runtime_error("记录已不存在");
    r->set_integer("Group", group);
    db.update(*r);
}

}  // namespace

int default_group(const std::string& code, const std::string& lx) {
    // A cash code, or a type equal to the cash code, defaults to group 0, and everything else to
    // 3.
    return code == tables::kCashCode || lx == tables::kCashCode ? 0 : 3;
}

int checked_group(int group) {
    if (group < 0 || group > 3) throw std::invalid_argument(kGroupOutOfRange);
    return group;
}

Grouping::Grouping(tables::Database& db, reference::Lookups& lookups, Prompter& prompter)
    : db_(db), lookups_(lookups), prompter_(prompter) {}

std::vector<GroupRow> Grouping::groups() {
    std::vector<GroupRow> out;
    for (const Record& r : db_.select(groups_def(), tables::kNaturalOrder)) out.push_back(group_row(r));
    return out;
}

std::vector<DevisionRow> Grouping::devisions() {
    std::vector<DevisionRow> out;
    for (const Record& r : db_.select(devision_def(), tables::kNaturalOrder)) out.push_back(devision_row(r));
    return out;
}

void Grouping::refresh() {
    db_.command([&] {
        // grouped grows as rows are inserted, so a code that appears in several ledger lots gets
        // only one row.
        std::set<std::string> held, grouped;
        for (const GroupRow& g : groups()) grouped.insert(g.code);
        each_ledger_entry(db_, [&](const LedgerEntry& e) {
            held.insert(e.code);
            // Records whose type is a total code count as held but never get a group row.
            if (grouped.count(e.code) || tables::is_total_code(e.lx)) return;
            Record r(groups_def());
            r.set_text("Code", e.code);
            r.set_text("Lx", e.lx);
            r.set_text("Name", e.name);
            r.set_integer("Group", default_group(e.code, e.lx));
            db_.insert(r);
            grouped.insert(e.code);
        });
        // After the scan, groups rows whose code no longer appears in the ledger are removed.
        for (const GroupRow& g : groups())
            if (!held.count(g.code)) db_.remove(groups_def(), g.row_id);
    });
}

void Grouping::regenerate() {
    db_.command([&] {
        // A type with a margin ratio of 1 or more makes one record; a variety below 1 one
        // record per code.
        auto by_type = [this](const std::string& lx) { return lookups_.lx_bzj_rate(lx) >= 1; };
        // Keys are (type, code), with the code left empty for a whole-type record. Example: a type
        // with margin ratio 1 holding codes A and B gives the one key (type, ""); with ratio 0.5
        // it gives (type, A) and (type, B).
        std::set<std::pair<std::string, std::string>> present, wanted;
        // Existing rows are keyed with the type's current ratio, the same way as the ledger
        // entries, so a matching key means no insert.
        for (const DevisionRow& d : devisions()) present.insert({d.lx, by_type(d.lx) ? std::string() : d.code});
        each_ledger_entry(db_, [&](const LedgerEntry& e) {
            if (tables::is_total_code(e.lx)) return;
            const bool whole_type = by_type(e.lx);
            const std::pair<std::string, std::string> key{e.lx, whole_type ? std::string() : e.code};
            wanted.insert(key);
            if (present.count(key)) return;
            Record r(devision_def());
            r.set_text("Lx", e.lx);
            r.set_text("Lxm", e.lxm);
            // A whole-type record leaves Code and Name unset.
            if (!whole_type) {
                r.set_text("Code", e.code);
                r.set_text("Name", e.name);
            }
            r.set_integer("Group", default_group(e.code, e.lx));
            db_.insert(r);
            present.insert(key);
        });
        for (const DevisionRow& d : devisions())
            if (!wanted.count({d.lx, by_type(d.lx) ? std::string() : d.code})) db_.remove(devision_def(), d.row_id);
    });
}

bool Grouping::apply_right_to_left() {
    // Declining the prompt returns false with nothing changed.
    if (!prompter_.ask(kGroupsReady)) return false;
    db_.command([&] {
        const std::vector<DevisionRow> right = devisions();
        for (const GroupRow& g : groups()) {
            const DevisionRow* match = nullptr;
            for (const DevisionRow& d : right)
                if (d.lx == g.lx && d.code == g.code) {
                    match = &d;
                    break;
                }
            for (const DevisionRow& d : right) {
                if (match) break;
                if (d.lx == g.lx) match = &d;
            }
            // Rows with no match, or already in the matched group, are left unwritten.
            if (match && match->group != g.group) write_group(db_, groups_def(), g.row_id, match->group);
        }
    });
    return true;
}

void Grouping::set_group(const GroupRow& row, int group) {
    // A group outside 0..3 throws std::invalid_argument before anything is written.
    checked_group(group);
    db_.command([&] { write_group(db_, groups_def(), row.row_id, group); });
}

void Grouping::set_group(const DevisionRow& row, int group) {
    checked_group(group);
    db_.command([&] { write_group(db_, devision_def(), row.row_id, group); });
}

}  // namespace durafin::analysis
