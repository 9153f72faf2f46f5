#!/bin/sh
# Values the same books with Durafin (`durafin-cli recalc`, whole process), with one
# set-based SQL UPDATE of the same value columns (the floor of writing every row), and with
# `hledger bal -V` and `ledger bal -V` (market value on the book's price date), and prints
# each program's median wall time with min-max and peak memory, as JSON lines and a table.
# It also lists the holdings table with `durafin-cli table dump tr2` (JSON and text) beside
# `sqlite3 -json` of the same query.
#
# Usage: bench/ledger_compare.sh [BUILD_DIR [ROWS...]]
#   BUILD_DIR  the CMake build folder holding cli/durafin-cli (default: build)
#   ROWS       book sizes (default: 100000); each size makes two books (make_journal.py):
#              "open", every row an open lot, and "trades", that many buys and
#              first-in-first-out sales with a few lots left open
# Environment: CLI_BEFORE (an earlier durafin-cli to time beside this one), ROUNDS (default 5; at least 5), TOOLS (default "hledger"; "hledger ledger"
# adds ledger, which takes minutes a run at 100,000 lots), BOOKS (default "open trades").
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-100000}
rounds=${ROUNDS:-5}
[ "$rounds" -ge 5 ] || { echo "ledger_compare: ROUNDS must be at least 5" >&2; exit 2; }
cli=$(cd "$build" 2>/dev/null && pwd)/cli/durafin-cli
if [ ! -x "$cli" ]; then
    echo "ledger_compare: $cli not found; build the project first" >&2
    exit 2
fi
command -v sqlite3 > /dev/null || { echo "ledger_compare: sqlite3 is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The book's rows loaded into the holdings of the installation's own account, recalculated
# once (names, totals), and a copy of that file for the set-based update.
prepare() {
    dir=$1
    "$here/load_book.sh" "$cli" "$dir"
    cp "$dir/inst/user/account.db" "$dir/floor.db"
    [ -z "${CLI_BEFORE:-}" ] || cp -r "$dir/inst" "$dir/inst-before"
}

for n in $sizes; do
    for kind in ${BOOKS:-open trades}; do
        dir=$work/$kind-$n
        python3 "$here/make_journal.py" --kind "$kind" --rows "$n" --out "$dir" >&2
        prepare "$dir"
        python3 "$here/timed_runs.py" --book "$kind" --rows "$n" --dir "$dir" --cli "$cli" \
            --rounds "$rounds" --tools "${TOOLS:-hledger}" ${CLI_BEFORE:+--cli-before "$CLI_BEFORE"}
    done
done
