// Investment types TZLX.db: the terms on which the fund takes money (guarantee, commission
// on gain in up to three tiers, a fixed fee per day, a fee on withdrawal, a minimum holding
// time, the days before commission may be taken). One table for the whole installation.
// Type "y" is the default: no guarantee, fee or commission.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tables/database.h"
#include "core/tables/local_sql.h"

namespace durafin::fund {

inline constexpr const char* kDefaultType = "y";

struct InvestmentType {
    std::int64_t row_id = 0;
    std::string xabc, note;
    bool c5 = false;
    double e9 = 0, e10 = 0;
    bool c2 = false;
    double e3 = 0, e4 = 0;
    bool c3 = false;
    double e5 = 0, e6 = 0;
    bool c4 = false;
    double e7 = 0, e8 = 0;
    bool c8 = false, c1 = false;
    double e1 = 0, e2 = 0;
    bool c9 = false;
    double e12 = 0;
    bool c6 = false;
    double e11 = 0, e13 = 0;
    bool c7 = false, now = false;

    static const tables::TableDef& def();
    static InvestmentType from_record(const tables::Record& r);
    tables::Record to_record() const;
    bool operator==(const InvestmentType&) const = default;
};

// A type code as the ledger and the type table compare it: trimmed, lower case.
std::string type_key(const std::string& code);

// over(x, y): x - y when x > y, else 0, in 32 bits.
float over(float x, float y);

// The type table read once, for a walk that values many rows.
class TypeTable {
public:
    explicit TypeTable(tables::Database& db);
    const InvestmentType* find(const std::string& code) const;
    // xabc_to_days of a code.
    int days(const std::string& code) const;

private:
    std::unordered_map<std::string, InvestmentType> by_code_;
};

// All types in their natural order.
std::vector<InvestmentType> investment_types(tables::Database& db);
// The same as the type page lists them: Xabc, Note, then the row id.
tables::QueryResult type_listing(tables::Database& db);

// The type of a code (trimmed, lower case), if there is one.
std::optional<InvestmentType> find_type(tables::Database& db, const std::string& code);

// The minimum holding time E11 of a type, cut to whole days; 0 when the type does not exist
// or its switch C6 is not ticked.
int xabc_to_days(tables::Database& db, const std::string& code);

}  // namespace durafin::fund
