#!/bin/sh
# Times the fund commands on a generated fund ledger beside their SQL floors (sqlite3 on a
# copy of the same file): `durafin-cli fund recalc` after the first payment moved, `fund
# value`, `fund investors`, a statement and `fund settle`, whole processes alternated in
# rounds (bench/fund_runs.py), and prints one JSON line per contender and a table.
#
# Usage: bench/fund_compare.sh [BUILD_DIR [ROWS]]
#   BUILD_DIR  the CMake build folder holding cli/durafin-cli (default: build)
#   ROWS       rows of the fund ledger (default: 100000), written by make_fund_ledger.py
# Environment: ROUNDS (default 5; at least 5), GOALS (comma-separated goals to time, of
# recalc, settle, value, investors, statement; default every one).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rows=${2:-100000}
rounds=${ROUNDS:-5}
[ "$rounds" -ge 5 ] || { echo "fund_compare: ROUNDS must be at least 5" >&2; exit 2; }
cli=$(cd "$build" 2>/dev/null && pwd)/cli/durafin-cli
[ -x "$cli" ] || { echo "fund_compare: $cli not found; build the project first" >&2; exit 2; }
command -v sqlite3 > /dev/null || { echo "fund_compare: sqlite3 is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# An installation whose own account holds cash about the fund's size (so today's market
# row is a gain like any other) and the generated ledger, recalculated and valued once as
# the program keeps it; a copy of its file for the floors, and one for settling.
"$cli" init "$work/inst" > /dev/null
db=$work/inst/user/account.db
python3 "$here/make_fund_ledger.py" --rows "$rows" --db "$db"
sqlite3 "$db" "INSERT INTO tr2 (WTH, QSDM, ZJZH, CODE, NAME, LX, AMT, PRICE1, PRICE2, GDDM, BS, ZK_RATE)
               SELECT '', 'gtja', '1001', 'xj', '现金', 'xj', round(sum(INPUT), 2), 1, 1, 'xj', 1, 1 FROM fund2;"
"$cli" --home "$work/inst" --account 我的帐户 --today 2026-12-13 --yes fund recalc > /dev/null
"$cli" --home "$work/inst" --account 我的帐户 --today 2026-12-13 --yes fund value > /dev/null
cp "$db" "$work/floor.db"
cp "$db" "$work/unsettled.db"
cp -r "$work/inst" "$work/settle"
investor=$(sqlite3 "$db" "SELECT PYCODE FROM fund2 WHERE PYCODE LIKE 'tz%' GROUP BY PYCODE ORDER BY count(*) DESC LIMIT 1")

python3 "$here/fund_runs.py" --rows "$rows" --dir "$work" --cli "$cli" --rounds "$rounds" --investor "$investor" \
    --goals "${GOALS:-}"
