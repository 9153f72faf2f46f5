// durafin-cli: the command-line tool. Global options first, then one command.
#include <SQLiteCpp/Exception.h>

#include <sys/stat.h>

#include <iostream>

#include "cli/command_groups.h"
#include "core/common/numbers.h"
#include "core/common/text.h"
#include "core/tables/database.h"
#include "core/tables/error_text.h"

using namespace durafin;
using namespace durafin::cli;

namespace {

int report(const std::string& text, int code) {
    std::cerr << "message: " << text << std::endl;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Everything written holds a private book's figures (reports, pictures, copies, link
    // files): files are made readable by their owner only, folders 0700.
    umask(077);
    Context ctx;
    CLI::App app{"Durafin 2.1 命令行工具", "durafin-cli"};
    app.require_subcommand(1);
    app.fallthrough();  // global options may also follow the command
    GlobalOptions& o = ctx.options;
    app.add_option("--home", o.home, "安装目录 (默认 $DURAFIN_HOME 或当前目录)");
    app.add_option("--account", o.account, "管理帐户名");
    CLI::Option* password = app.add_option("--password", o.password,
                                           "口令 (其他本机用户能看到命令行; 可改用 $DURAFIN_PASSWORD 或终端提示)");
    app.add_option("--today", o.today, "今天的日期 yyyy-mm-dd");
    app.add_option("--time", o.time, "现在的时间 hh:mm:ss (委托号由它产生)");
    app.add_flag("--yes", o.yes, "所有问题回答是");
    app.add_flag("--no", o.no, "所有问题回答否");
    app.add_option("--answers", o.answers, "依次回答问题: y,n,...");
    app.add_flag("--json", o.json, "以JSON输出");
    app.parse_complete_callback([&ctx, password] {
        ctx.options.password_given = password->count() > 0;
        ctx.prepare();
    });
    try {
        add_commands(app, ctx, argc, argv);
        app.parse(argc, argv);
        return kDone;
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kUsage;
    } catch (const Stopped&) {
        return kStopped;  // its message has been shown
    } catch (const Unanswered&) {
        return kUnanswered;
    } catch (const std::invalid_argument& e) {
        return report(e.what(), kUsage);
    } catch (const NumberOutOfRange& e) {
        return report(e.what(), kStopped);
    } catch (const tables::StaleRecord& e) {
        return report(e.what(), kStopped);
    } catch (const std::exception& e) {
        return report(tables::error_text(e), kFileError);
    }
}
