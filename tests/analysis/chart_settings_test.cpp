// The comparison indices' names and codes and the chart's start date in the parameter table.
#include <gtest/gtest.h>

#include "core/analysis/chart_settings.h"
#include "support/book.h"

namespace durafin::analysis {
namespace {

std::vector<std::string> parameter_rows(tables::Database& db) {
    std::vector<std::string> out;
    for (const tables::Record& r : db.select(tables::table_def("parameter"), tables::kNaturalOrder))
        out.push_back(r.text("NAME") + "=" + r.text("PARA"));
    return out;
}

TEST(ChartSettings, NamesAndCodesByTheRowAfterTheirNameRow) {
    test::Book b;
    ChartSettings settings(*b.db);
    IndexNames none = settings.indices();  // no rows: the boxes' defaults
    EXPECT_EQ(none.s1name, "第一行指数名称");
    EXPECT_EQ(none.s1code, "代码");
    EXPECT_EQ(none.s2code, "699001");
    settings.confirm({"深证成指", "399001", "上证指数", "699001"});
    EXPECT_TRUE(parameter_rows(*b.db).empty());  // a missing name row is not made

    test::add_row(*b.db, "parameter", {{"NAME", "s1name"}, {"PARA", "深证成指"}});
    test::add_row(*b.db, "parameter", {{"NAME", "s1code"}, {"PARA", "399001"}});
    test::add_row(*b.db, "parameter", {{"NAME", "s2name"}, {"PARA", "上证指数"}});  // no row after it
    IndexNames read = settings.indices();
    EXPECT_EQ(read.s1name, "深证成指");
    EXPECT_EQ(read.s1code, "399001");
    EXPECT_EQ(read.s2name, "上证指数");
    EXPECT_EQ(read.s2code, "699001");  // its box keeps the default
    settings.confirm({"沪深300", "399300", "恒生指数", "999999"});
    EXPECT_EQ(parameter_rows(*b.db),
              (std::vector<std::string>{"s1name=沪深300", "s1code=399300", "s2name=恒生指数", "s2code=999999"}));

    EXPECT_EQ(settings.start_date(), std::nullopt);
    settings.keep_start_date("2026-11-13");
    settings.keep_start_date("2026-01-01");
    EXPECT_EQ(settings.start_date(), "2026-01-01");
    EXPECT_EQ(parameter_rows(*b.db).size(), 5u);
}

}  // namespace
}  // namespace durafin::analysis
