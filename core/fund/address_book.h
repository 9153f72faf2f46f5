// The investors' address book addr.dbf and its commands on the management window's last
// page: names copied between the book and the ledger, entries added from the investor
// summary, copied and deleted. Each command is one transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/tables/database.h"
#include "core/tables/local_sql.h"

namespace durafin::fund {

// The two orders of the book: "按代码排序" and "按邮政编码排序".
inline constexpr const char* kByCode = "PYCODE";
inline constexpr const char* kByPostcode = "pcpy";

class AddressBook {
public:
    explicit AddressBook(tables::Database& db) : db_(db) {}

    std::vector<tables::Record> entries(const std::string& order = kByCode);
    // The entries in the order as a listing: the row id "_row", then the fields in table order.
    tables::QueryResult listing(const std::string& order = kByCode);

    // "按代码改姓名": every ledger row but market rows and "$" transfers whose code is in
    // the book takes the book's name. Gives the rows changed.
    int names_from_book();
    // "指定代码改姓名": every ledger row of the entry's code takes the entry's name.
    int names_for_entry(std::int64_t entry);
    // "从首页补充": codes of the investor summary missing from the book are appended with
    // their names (never "***" or a "$" transfer). Gives how many.
    int fill_from_summary(const tables::QueryResult& summary);
    // "复制记录": a new entry with the entry's code, name, telephones, postcode and address.
    std::int64_t copy(std::int64_t entry);
    // "删除".
    void remove(std::int64_t entry);
    // The entry of a row id, as stored.
    tables::Record entry(std::int64_t row_id);

private:
    int rename_ledger_rows(const std::string& code, const std::string& name);

    tables::Database& db_;
};

}  // namespace durafin::fund
