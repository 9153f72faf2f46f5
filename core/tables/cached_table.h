// A value computed from one table, read again only after the table was written to.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/tables/database.h"

namespace durafin::tables {

template <class T>
class CachedTable {
public:
    CachedTable(Database& db, const TableDef& t, std::function<T(Database&)> load)
        : db_(db), t_(t), load_(std::move(load)) {}

    const T& get() {
        std::uint64_t now = db_.changes(t_);
        if (!value_ || now != seen_) {
            value_ = load_(db_);
            seen_ = now;
        }
        return *value_;
    }

private:
    Database& db_;
    const TableDef& t_;
    std::function<T(Database&)> load_;
    std::optional<T> value_;
    std::uint64_t seen_ = 0;
};

}  // namespace durafin::tables
