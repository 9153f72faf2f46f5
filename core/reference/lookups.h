// The reference lookups: security types and their rates, broker names, security names and
// types by code, and the currency of each fund account. A lookup that misses shows its
// message and goes on with its fallback value. Rates are 32-bit values, as the callers
// multiply them into their amounts.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/common/prompter.h"
#include "core/reference/stock_list.h"
#include "core/tables/cached_table.h"

namespace durafin::reference {

class Lookups {
public:
    Lookups(tables::Database& db, Prompter& prompter, StockList& stocks);

    std::string lx_to_lxm(const std::string& lx);
    float lx_to_zk_rate(const std::string& lx);
    float lx_to_sxf_rate(const std::string& lx);
    float lx_to_yhs_rate(const std::string& lx);
    float lx_bzj_rate(const std::string& lx);
    bool oversell(const std::string& lx);  // the type may be sold short; false when unknown
    bool has_type(const std::string& lx) { return type(lx) != nullptr; }
    std::string qsdm_to_qs(const std::string& qsdm);
    std::string code_to_name(const std::string& code);
    std::string code_to_lx(const std::string& code);
    float zjzh_to_birate(const std::string& qsdm, const std::string& zjzh);
    std::string zjzh_to_bi(const std::string& qsdm, const std::string& zjzh);

    // The settlement currency: the currency row marked `Now` ("" when none is marked).
    std::string settlement_currency();
    std::string settlement_currency_name();
    // How many messages the lookups have shown.
    std::uint64_t messages_shown() const { return prompter_.shown(); }

    struct Type {
        float zk_rate, sxf_rate, yhs_rate, bzj_rate;
        bool oversell;
        std::string lxm;
    };
    struct Range {
        std::string code1, code2, lx;
    };
    struct Currency {
        std::string code, name;
        double rate = 1;
        bool now = false;
    };

    // The currencies of bi.db in their natural order.
    const std::vector<Currency>& currencies() { return currencies_.get(); }

private:
    const Type* type(const std::string& lx);
    const Currency* currency_of(const std::string& qsdm, const std::string& zjzh);

    CountingPrompter prompter_;
    StockList& stocks_;
    tables::CachedTable<std::unordered_map<std::string, Type>> types_;
    tables::CachedTable<std::unordered_map<std::string, std::string>> brokers_;
    tables::CachedTable<std::unordered_map<std::string, std::string>> names_;
    tables::CachedTable<std::vector<Range>> ranges_;
    tables::CachedTable<std::unordered_map<std::string, std::string>> account_currency_;
    tables::CachedTable<std::vector<Currency>> currencies_;
};

}  // namespace durafin::reference
