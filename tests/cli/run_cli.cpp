/*
 * Runs the CLI through the shell with popen and returns its exit code, its stdout and its stderr.
 * Each argument is single-quoted so the shell passes it through unchanged. Stderr goes to a file
 * in a scratch directory and stdin is /dev/null, so a command that asks a question gets no answer.
 */
#include "cli/run_cli.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace durafin::test {

namespace {

// Wraps the string in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

CliResult run_cli(const std::vector<std::string>& args, const std::string& program) {
    TempDir scratch;
    std::string err_file = (scratch.path() / "stderr").string();
    std::string cmd = shell_quote(program);
    for (const auto& a : args) cmd += " " + shell_quote(a);
    // With stdin at /dev/null, a command that asks a question reads no answer; the tests rely on
    // this for the exit code 3 case.
    cmd += " 2>" + shell_quote(err_file) + " </dev/null";
    CliResult r;
    FILE* p = popen(cmd.c_str(), "r");
    // If popen fails, the result keeps code -1 and empty output.
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = pclose(p);
    // A process ended by a signal has no exit status, so it is reported as -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Stderr is read only after pclose has waited for the child, so the file is complete by then.
    std::ifstream in(err_file);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}

}  // namespace durafin::test
