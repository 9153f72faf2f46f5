#include "core/marketdata/exchange_quotes.h"

#include <fstream>
#include <optional>
#include <unordered_map>

#include "core/common/text.h"
#include "core/tables/dbase_file.h"

namespace durafin::marketdata {

namespace fs = std::filesystem;
using tables::DbaseReader;

namespace {

int field_of(const DbaseReader& file, const char* name) {
    const int i = file.field_index(name);
    if (i < 0) throw tables::DbaseError(file.path(), std::string("缺少字段") + name);
    return i;
}

// The all-stocks list as the update sees it: each code's first row in CODE order, found
// whole (Shanghai) or ignoring case (Shenzhen). A price is written only when it changes.
class StockListWriter {
public:
    explicit StockListWriter(tables::Database& db) : db_(db), def_(tables::table_def("allstocks")) {
        for (const tables::Record& r : db.select(def_, "CODE")) remember(r.text("CODE"), r.row_id(), r.number("PRICE"));
    }

    // A listed code takes a non-zero price; a new code is inserted with its name and price.
    void put(const std::string& code, const std::string& name, double price, bool ignore_case) {
        if (code.empty()) return;
        Entry* e = find(code, ignore_case);
        if (!e) {
            tables::Record r(def_);
            r.set_text("CODE", code);
            r.set_text("NAME", name);
            r.set_number("PRICE", price);
            remember(r.text("CODE"), db_.insert(r), price);
            return;
        }
        if (price == 0 || price == e->price) return;
        SQLite::Statement& st = db_.statement("UPDATE allstocks SET \"PRICE\" = ? WHERE rowid = ?");
        st.bind(1, price);
        st.bind(2, e->row_id);
        st.exec();
        db_.wrote(def_);
        e->price = price;
    }

private:
    struct Entry {
        std::int64_t row_id;
        double price;
    };
    void remember(const std::string& code, std::int64_t row_id, double price) {
        exact_.try_emplace(code, Entry{row_id, price});
        folded_.try_emplace(to_lower_ascii(code), exact_.at(code));
    }
    Entry* find(const std::string& code, bool ignore_case) {
        auto& m = ignore_case ? folded_ : exact_;
        auto it = m.find(ignore_case ? to_lower_ascii(code) : code);
        return it == m.end() ? nullptr : &it->second;
    }

    tables::Database& db_;
    const tables::TableDef& def_;
    std::unordered_map<std::string, Entry> exact_, folded_;
};

double number_or_zero(const DbaseReader& f, int record, int field) { return f.number(record, field).value_or(0); }

}  // namespace

std::string shanghai_progress(int rows) { return "请等，上海已处理" + std::to_string(rows) + "个记录         "; }
std::string shenzhen_progress(int rows) { return "请等，深圳已处理" + std::to_string(rows) + "个记录          "; }

fs::path file_ignoring_case(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (to_lower_ascii(e.path().filename().string()) == to_lower_ascii(name)) return e.path();
    return dir / name;
}

ExchangeFiles exchange_files(const fs::path& installation_dir) {
    return {file_ignoring_case(installation_dir, kShanghaiFile), file_ignoring_case(installation_dir, kShenzhenFile)};
}

std::vector<std::string> download_addresses(const fs::path& installation_dir) {
    std::vector<std::string> out;
    std::ifstream in(file_ignoring_case(installation_dir, kAddressList));
    for (std::string line; std::getline(in, line);)
        if (std::string a = trim(line); !a.empty()) out.push_back(a);
    return out;
}

std::vector<std::string> download_links(const std::string& address) {
    return {address + "/" + kShanghaiFile, address + "/" + kShenzhenFile};
}

bool openable_link(const std::string& link) {
    const std::string l = to_lower_ascii(link);
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (l.rfind(scheme, 0) == 0) return true;
    return false;
}

ExchangeCounts ExchangeQuotes::update(const ExchangeFiles& files,
                                      const std::function<void(const std::string&)>& progress) {
    const DbaseReader sh(files.shanghai.string());
    const int s1 = field_of(sh, "S1"), s2 = field_of(sh, "S2"), s8 = field_of(sh, "S8"), s10 = field_of(sh, "S10");
    const DbaseReader sz(files.shenzhen.string());
    const int code = field_of(sz, "HQZQDM"), name = field_of(sz, "HQZQJC"), price = field_of(sz, "HQZJCJ");
    auto show = [&](const std::string& text) {
        if (progress) progress(text);
    };
    ExchangeCounts n;
    db_.command([&] {
        StockListWriter list(db_);
        int i = 0;
        while (i < sh.record_count() && sh.text(i, s1) < "5") ++i;
        for (; i < sh.record_count(); ++i) {
            // The latest trade; the ask when nothing traded (0 or "-.---").
            double p = number_or_zero(sh, i, s8);
            if (p == 0) p = number_or_zero(sh, i, s10);
            list.put(sh.text(i, s1), sh.text(i, s2), p, false);
            show(shanghai_progress(++n.shanghai));
        }
        for (int j = 0; j < sz.record_count(); ++j) {
            list.put(sz.text(j, code), sz.text(j, name), number_or_zero(sz, j, price), true);
            show(shenzhen_progress(++n.shenzhen));
        }
        show(kUpdateDone);
        settings_.update_list_prices();
    });
    return n;
}

}  // namespace durafin::marketdata
