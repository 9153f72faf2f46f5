#!/bin/sh
# Times `durafin-cli fund returns` (every investor's own return and the whole fund's) on a
# generated fund ledger, whole processes alternated in rounds beside a floor: sqlite3 summing
# each investor's money by day on a copy of the same file, which any answer must read at
# least. Prints one JSON line per contender and a table: median and min-max seconds, peak MB,
# and whether `fund returns` stays under one second.
#
# Usage: bench/returns_compare.sh [BUILD_DIR [ROWS [INVESTORS]]]
#   BUILD_DIR  the CMake build folder holding cli/durafin-cli (default: build)
#   ROWS       rows of the fund ledger (default: 100000), written by make_fund_ledger.py
#   INVESTORS  investors paying in and out (default: 1000)
# Environment: ROUNDS (default 5; at least 5).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rows=${2:-100000}
investors=${3:-1000}
rounds=${ROUNDS:-5}
[ "$rounds" -ge 5 ] || { echo "returns_compare: ROUNDS must be at least 5" >&2; exit 2; }
cli=$(cd "$build" 2>/dev/null && pwd)/cli/durafin-cli
[ -x "$cli" ] || { echo "returns_compare: $cli not found; build the project first" >&2; exit 2; }
command -v sqlite3 > /dev/null || { echo "returns_compare: sqlite3 is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The generated ledger, recalculated once so that every row holds its units and price.
"$cli" init "$work/inst" > /dev/null
db=$work/inst/user/account.db
python3 "$here/make_fund_ledger.py" --rows "$rows" --investors "$investors" --db "$db"
# The recalculation writes today's market row from the account's value: a cash row of the
# fund's size, as fund_compare.sh gives it.
sqlite3 "$db" "INSERT INTO tr2 (WTH, QSDM, ZJZH, CODE, NAME, LX, AMT, PRICE1, PRICE2, GDDM, BS, ZK_RATE)
               SELECT '', 'gtja', '1001', 'xj', '现金', 'xj', round(sum(INPUT), 2), 1, 1, 'xj', 1, 1 FROM fund2;"
"$cli" --home "$work/inst" --account 我的帐户 --today 2026-12-13 --yes fund recalc > /dev/null
cp "$db" "$work/floor.db"

python3 - "$cli" "$work" "$rows" "$investors" "$rounds" "$here" <<'PY'
import json, os, statistics, sys
cli, work, rows, investors, rounds, here = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5]), sys.argv[6]
sys.path.insert(0, here)
from timed_runs import timed

base = [cli, "--home", os.path.join(work, "inst"), "--account", "我的帐户", "--today", "2026-12-13"]
floor = ["sqlite3", os.path.join(work, "floor.db"),
         "SELECT PYCODE, DT, sum(INPUT) FROM fund2 WHERE PYCODE <> '***' GROUP BY PYCODE, DT ORDER BY PYCODE, DT;"]
programs = [("fund returns --json", base + ["--json", "fund", "returns"]),
            ("fund returns (table)", base + ["fund", "returns"]),
            ("fund returns --investor", base + ["fund", "returns", "--investor", "tz000"]),
            ("sqlite3 money by investor and day", floor)]
runs = {}
for r in range(rounds):
    shift = r % len(programs)
    for name, cmd in programs[shift:] + programs[:shift]:
        runs.setdefault(name, []).append(timed(cmd))
load = " ".join(open("/proc/loadavg").read().split()[:3])
print(f"fund ledger of {rows:,} rows, {investors} investors, {rounds} rounds, load average {load}:")
for name, results in runs.items():
    walls = [w for w, _ in results]
    row = {"contender": name, "rows": rows, "investors": int(investors), "rounds": rounds,
           "median_s": round(statistics.median(walls), 3), "min_s": round(min(walls), 3),
           "max_s": round(max(walls), 3), "peak_mb": round(max(m for _, m in results), 1), "load": load}
    if name.startswith("fund returns"):
        row["under_1s"] = row["median_s"] < 1
    print(json.dumps(row, ensure_ascii=False))
PY
