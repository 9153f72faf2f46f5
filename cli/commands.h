// The command groups of durafin-cli; each adds its subcommands to the application.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/context.h"

namespace durafin::cli {

// Each function declared here that adds to the application needs an entry in command_groups() in
// cli/command_groups.cpp listing its command names in the order it adds them. A full build throws
// logic_error when the list and the added subcommands differ.
void add_init_command(CLI::App& app, Context& ctx);
void add_login_command(CLI::App& app, Context& ctx);
void add_table_commands(CLI::App& app, Context& ctx);
void add_holdings_commands(CLI::App& app, Context& ctx);
void add_lookup_command(CLI::App& app, Context& ctx);
void add_account_command(CLI::App& app, Context& ctx);
void add_order_commands(CLI::App& app, Context& ctx);
void add_fund_commands(CLI::App& app, Context& ctx);
// These four take the fund or report command they extend instead of the application, and have no
// entry in the group table.
void add_fund_management_commands(CLI::App& fund, Context& ctx);
void add_fund_report_commands(CLI::App& report, Context& ctx);
void add_fund_money_commands(CLI::App& fund, Context& ctx);
void add_fund_returns_command(CLI::App& fund, Context& ctx);
void add_chart_commands(CLI::App& app, Context& ctx);
void add_analysis_commands(CLI::App& app, Context& ctx);
void add_transfer_commands(CLI::App& app, Context& ctx);
void add_action_commands(CLI::App& app, Context& ctx);
void add_user_commands(CLI::App& app, Context& ctx);
void add_margin_command(CLI::App& app, Context& ctx);
// backup and restore log the session out after checking the password, before any file is copied.
void add_backup_commands(CLI::App& app, Context& ctx);
void add_link_commands(CLI::App& app, Context& ctx);
void add_settings_commands(CLI::App& app, Context& ctx);
void add_quote_commands(CLI::App& app, Context& ctx);
void add_cash_commands(CLI::App& app, Context& ctx);
void add_import_commands(CLI::App& app, Context& ctx);
void add_report_commands(CLI::App& app, Context& ctx);

}  // namespace durafin::cli
