#include "core/ledger/holdings_edit.h"

#include <array>
#include <stdexcept>

#include "core/common/text.h"
#include "core/tables/dbase_file.h"

namespace durafin::ledger {

namespace fs = std::filesystem;
using tables::Record;
using tables::Tr2Row;

const char* order_of(EditorView view) { return view == EditorView::Holdings ? "No_PC" : "For_PC"; }

std::vector<Tr2Row> stored_totals(tables::Database& db) {
    return tables::load_rows<Tr2Row>(db, "No_PC", {"\"CODE\" IN ('zzc', 'zzz')", {}});
}

std::int64_t copy_row(tables::Database& db, std::int64_t row_id) {
    std::int64_t copy_id = 0;
    db.command([&] {
        std::optional<Record> found = db.read(Tr2Row::def(), row_id);
        if (!found) throw std::invalid_argument("持仓文件中没有第" + std::to_string(row_id) + "号记录");
        const Tr2Row from = Tr2Row::from_record(*found);
        Tr2Row to;
        to.wth = from.wth, to.qsdm = from.qsdm, to.qs = from.qs, to.zjzh = from.zjzh, to.gddm = from.gddm;
        to.code = from.code, to.lx = from.lx, to.name = from.name, to.amt = from.amt, to.price1 = from.price1;
        to.date1 = from.date1, to.price2 = from.price2, to.date2 = from.date2, to.zk_rate = from.zk_rate;
        to.lxm = from.lxm;
        to.bs = from.bs, to.birate = from.birate;  // a copied short stays short, a foreign row keeps its rate
        to.cost1 = from.amt * from.price1;
        to.cost2 = from.amt * from.price2;
        tables::save_row(db, to);
        copy_id = to.row_id;
    });
    return copy_id;
}

int fill_names(tables::Database& db, reference::Lookups& lookups, EditorView view) {
    int filled = 0;
    db.command([&] {
        std::vector<Tr2Row> rows = tables::load_rows<Tr2Row>(db, order_of(view));
        // Taking the first row with an empty field over and over is one walk per field:
        // filling a name moves no row in either order, and a row whose lookup gave an
        // empty text is passed by, never taken again.
        auto fill = [&](std::string Tr2Row::*field, auto lookup) {
            for (Tr2Row& r : rows) {
                if (!(r.*field).empty()) continue;
                std::string value = trim(lookup(r));
                if (value.empty()) continue;
                r.*field = value;
                tables::save_row(db, r);
                ++filled;
            }
        };
        fill(&Tr2Row::name, [&](const Tr2Row& r) { return lookups.code_to_name(r.code); });
        fill(&Tr2Row::qs, [&](const Tr2Row& r) { return lookups.qsdm_to_qs(r.qsdm); });
        fill(&Tr2Row::lxm, [&](const Tr2Row& r) { return lookups.lx_to_lxm(r.lx); });
    });
    return filled;
}

std::string import_question(const fs::path& data_dir) {
    return "新版2.0以上持仓文件(如下面数据所示)文件名tr2.dbf和旧版文件名tr0.dbf不同，格式也不同，此操作将把tr0.dbf"
           "中数据拷贝到tr2.dbf; 拷贝将删除现有数据。拷贝要求两者在同一目录:" +
           data_dir.string() + ";  按yes检查旧文件是否存在此目录,否则退出。";
}

std::string import_missing_message(const fs::path& data_dir) {
    return "旧文件tr0.dbf和tr0.mdx至少一个找不到, 如果确实要拷贝数据，请把所需的这这两个文件copy到" +
           data_dir.string() + "再作此操作!";
}

std::string import_done_message(const fs::path& data_dir) {
    return "如果以上操作成功，以防以后误操作覆盖新文件，请将文件夹" + data_dir.string() +
           "中旧文件tr0.* 移到其他目录或删除。";
}

namespace {

// The fields tr0.dbf shares with the holdings table, copied by name.
constexpr std::array<const char*, 24> kTr0Fields = {
    "wth",    "qsdm",  "qs",    "gddm",  "zjzh",   "code", "name", "lx",  "lxm", "amt",   "price1",  "date1",
    "price2", "date2", "cost1", "cost2", "income", "inc",  "per",  "sxf", "yhs", "cj_dh", "zk_rate", "note"};

// The file of that name (compared in lower case) in the directory.
std::optional<fs::path> find_file(const fs::path& dir, const std::string& lower_name) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (to_lower_ascii(e.path().filename().string()) == lower_name && e.is_regular_file(ec)) return e.path();
    return std::nullopt;
}

// One record of tr0.dbf as a holdings row; nothing when one of its values does not convert
// (a number field holding no number, an impossible date, a small integer out of range).
std::optional<Record> convert(const tables::DbaseReader& in, int record, const std::vector<int>& source) {
    Record r(Tr2Row::def());
    try {
        for (size_t i = 0; i < kTr0Fields.size(); ++i) {
            const int f = source[i];
            if (in.fields()[static_cast<size_t>(f)].type == 'D') r.set_date(kTr0Fields[i], in.date(record, f));
            else r.set_text(kTr0Fields[i], in.text(record, f));
        }
    } catch (const tables::FieldValueError&) {
        return std::nullopt;
    } catch (const tables::DbaseError&) {  // an impossible date
        return std::nullopt;
    }
    return r;
}

// The rows of tr0.dbf. Records marked deleted are rows the old program had deleted and
// are left out; records that do not convert are counted in `skipped`.
std::vector<Record> read_tr0(const fs::path& file, int& skipped) {
    tables::DbaseReader in(file.string());
    std::vector<int> source;
    std::string missing;
    for (const char* name : kTr0Fields) {
        source.push_back(in.field_index(name));
        if (source.back() < 0) missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) throw tables::DbaseError(in.path(), "缺少字段 " + missing);
    std::vector<Record> rows;
    for (int record = 0; record < in.record_count(); ++record) {
        if (in.deleted(record)) continue;
        if (std::optional<Record> r = convert(in, record, source)) rows.push_back(std::move(*r));
        else ++skipped;
    }
    return rows;
}

}  // namespace

std::optional<ImportResult> import_tr0(tables::Database& db, Prompter& prompter) {
    std::optional<ImportResult> result;
    db.command([&] {
        const fs::path& dir = db.account_dir();
        if (!prompter.ask_default_no(import_question(dir))) return;
        std::optional<fs::path> dbf = find_file(dir, "tr0.dbf");
        if (!dbf || !find_file(dir, "tr0.mdx")) stop_with(prompter, import_missing_message(dir));
        if (!prompter.ask_default_no(kImportConfirm)) return;
        ImportResult done;
        std::vector<Record> rows = read_tr0(*dbf, done.skipped);  // read whole before anything is deleted
        db.empty(Tr2Row::def());
        for (Record& r : rows) db.insert(r);
        for (Tr2Row& r : tables::load_rows<Tr2Row>(db, order_of(EditorView::Holdings))) {
            r.bs = 1;
            r.birate = 1;
            tables::save_row(db, r);
        }
        done.copied = static_cast<int>(rows.size());
        prompter.inform(import_done_message(dir));
        result = done;
    });
    return result;
}

}  // namespace durafin::ledger
