/*
 * Reads and writes the index name/code pairs and the chart start date as rows of the parameter
 * table, always taken in natural order so that a code row is simply the row right after its name
 * row. Each lookup scans for the first row whose trimmed NAME matches. Writes run inside a
 * database command and read the rows again there.
 */
#include "core/analysis/chart_settings.h"

#include "core/common/text.h"

namespace durafin::analysis {

using tables::Record;

namespace {

const tables::TableDef& parameters() { return tables::table_def("parameter"); }

std::vector<Record> rows(tables::Database& db) { return db.select(parameters(), tables::kNaturalOrder); }

// Position of the first row with this name, or the row count.
size_t find(const std::vector<Record>& all, const char* name) {
    // Names are compared after trimming, so a padded "s1name  " still matches.
    size_t i = 0;
    while (i < all.size() && trim(all[i].text("NAME")) != name) ++i;
    return i;
}

void read_pair(const std::vector<Record>& all, const char* name, std::string& value, std::string& code) {
    const size_t i = find(all, name);
    if (i == all.size()) return;
    value = all[i].text("PARA");
    // When the name row is the table's last row, the name is set but the code keeps its default.
    if (i + 1 < all.size()) code = all[i + 1].text("PARA");
}

void write_pair(tables::Database& db, std::vector<Record>& all, const char* name, const char* code_name,
                const std::string& value, const std::string& code) {
    const size_t i = find(all, name);
    if (i == all.size()) return;
    all[i].set_typed("PARA", value);
    db.update(all[i]);
    if (i + 1 < all.size()) {
        all[i + 1].set_typed("PARA", code);
        db.update(all[i + 1]);
        return;
    }
    // The name row was the last row, so a code row is inserted under code_name and comes after it
    // in natural order.
    Record added(parameters());
    added.set_text("NAME", code_name);
    added.set_typed("PARA", code);
    db.insert(added);
}

}  // namespace

IndexNames ChartSettings::indices() {
    IndexNames n;
    const std::vector<Record> all = rows(db_);
    read_pair(all, "s1name", n.s1name, n.s1code);
    read_pair(all, "s2name", n.s2name, n.s2code);
    return n;
}

void ChartSettings::confirm(const IndexNames& boxes) {
    db_.command([&] {
        std::vector<Record> all = rows(db_);
        write_pair(db_, all, "s1name", "s1code", boxes.s1name, boxes.s1code);
        // The rows are read again so the second pair's positions take in any row the first pair
        // inserted.
        all = rows(db_);
        write_pair(db_, all, "s2name", "s2code", boxes.s2name, boxes.s2code);
    });
}

std::optional<std::string> ChartSettings::start_date() {
    const std::vector<Record> all = rows(db_);
    const size_t i = find(all, "startp");
    if (i == all.size()) return std::nullopt;
    // The PARA text is returned untrimmed.
    return all[i].text("PARA");
}

void ChartSettings::keep_start_date(const std::string& text) {
    // The check for an existing startp row and the update or insert happen inside one command.
    db_.command([&] {
        std::vector<Record> all = rows(db_);
        const size_t i = find(all, "startp");
        if (i < all.size()) {
            all[i].set_typed("PARA", text);
            db_.update(all[i]);
            return;
        }
        Record added(parameters());
        added.set_text("NAME", "startp");
        added.set_typed("PARA", text);
        db_.insert(added);
    });
}

}  // namespace durafin::analysis
