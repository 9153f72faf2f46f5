#!/bin/sh
# Times every distinct statistics choice as `durafin-cli stats` (text and --json, whole
# processes, nothing changed since the last recalculation) beside sqlite3 running the same
# statements on the same file (`sqlite3 -header` with tabs, and `sqlite3 -json`), on a book
# of 100,000 open lots (make_journal.py, load_book.sh). Runs alternate in rounds; prints one
# JSON line and one table row per goal and contender: median with min-max, peak memory,
# ratio to the sqlite3 floor, and whether the goal is met (at most 1.5 x sqlite3, or at most
# sqlite3 + 0.03 s where the result has fewer than 1,000 rows; under 60 MB).
#
# Usage: bench/stats_compare.sh [BUILD_DIR [ROWS]]
#   BUILD_DIR  the CMake build folder holding cli/durafin-cli and bench/stats_sql (default: build)
#   ROWS       open lots in the book (default: 100000)
# Environment: ROUNDS (default 5), CLI_BEFORE (an earlier durafin-cli to time beside this
# one, on its own copy of the installation), FORMATS (default "text json").
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
rows=${2:-100000}
cli=$build/cli/durafin-cli
[ -x "$cli" ] && [ -x "$build/bench/stats_sql" ] || { echo "stats_compare: build durafin-cli and stats_sql first" >&2; exit 2; }
command -v sqlite3 > /dev/null || { echo "stats_compare: sqlite3 is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/make_journal.py" --kind open --rows "$rows" --out "$work" >&2
"$here/load_book.sh" "$cli" "$work"
[ -z "${CLI_BEFORE:-}" ] || cp -r "$work/inst" "$work/inst-before"
"$build/bench/stats_sql" > "$work/choices.tsv"

python3 - "$here" "$work" "$cli" "${CLI_BEFORE:-}" "${ROUNDS:-5}" "${FORMATS:-text json}" "$rows" <<'PY'
import json, os, statistics, subprocess, sys
here, work, cli, before, rounds, formats, rows = sys.argv[1:]
sys.path.insert(0, here)
from timed_runs import timed

db = os.path.join(work, "inst", "user", "account.db")
choices = [line.rstrip("\n").split("\t") for line in open(os.path.join(work, "choices.tsv"))]

def durafin(binary, home, choice, fmt):
    kind, content, profit = choice.split()
    return [binary, "--home", home, "--account", "我的帐户", "--today", "2026-12-13"] + \
        (["--json"] if fmt == "json" else []) + ["stats", "--kind", kind, "--content", content, "--profit", profit]

def floor(grid, chart, fmt):
    if fmt == "json":
        return ["sqlite3", "-json", db, grid + ";" + (chart + ";" if chart else "")]
    return ["sqlite3", "-header", "-separator", "\t", db, grid]

programs = []  # (goal, contender, command)
for choice, grid, chart in choices:
    for fmt in formats.split():
        goal = f"stats {choice} ({fmt})"
        programs.append((goal, "durafin-cli stats", durafin(cli, os.path.join(work, "inst"), choice, fmt)))
        programs.append((goal, "sqlite3, same statements", floor(grid, chart, fmt)))
        if before:
            programs.append((goal, "durafin-cli before", durafin(before, os.path.join(work, "inst-before"), choice, fmt)))

runs = {}
for r in range(int(rounds)):
    k = (r * 7) % len(programs)
    for goal, who, cmd in programs[k:] + programs[:k]:
        runs.setdefault((goal, who), []).append(timed(cmd))

result_rows = {}
for choice, grid, _ in choices:
    out = subprocess.run(["sqlite3", db, f"SELECT count(*) FROM ({grid})"], capture_output=True, text=True, check=True)
    result_rows[choice] = int(out.stdout)

load = open("/proc/loadavg").read().split()[:3]
lines = []
for (goal, who), results in runs.items():
    walls = [w for w, _ in results]
    line = {"goal": goal, "contender": who, "rows": int(rows), "result_rows": result_rows[goal.split(" (")[0][6:]],
            "rounds": len(results), "median_s": round(statistics.median(walls), 3), "min_s": round(min(walls), 3),
            "max_s": round(max(walls), 3), "peak_mb": round(max(m for _, m in results), 1)}
    lines.append(line)
floors = {l["goal"]: l for l in lines if l["contender"].startswith("sqlite3")}
for l in lines:
    f = floors[l["goal"]]
    l["x_floor"] = round(l["median_s"] / f["median_s"], 2)
    if l["contender"].startswith("durafin"):
        small = l["result_rows"] < 1000
        fast = l["x_floor"] <= 1.5 or (small and l["median_s"] - f["median_s"] <= 0.03)
        l["goal_met"] = "met" if fast and l["peak_mb"] < 60 else "not met"
    l["loadavg"] = " ".join(load)
    print(json.dumps(l, ensure_ascii=False))

print(f"\nstats on {int(rows):,} open lots, {rounds} rounds, load average {' '.join(load)} (median, min-max, peak memory):")
print(f"  {'goal':28} {'contender':26} {'median s':>8}  {'min-max s':13} {'peak MB':>7}  {'x floor':>7}  goal")
for l in lines:
    print(f"  {l['goal']:28} {l['contender']:26} {l['median_s']:8.3f}  {l['min_s']:.3f}-{l['max_s']:.3f}"
          f"   {l['peak_mb']:7.1f}  {l['x_floor']:7.2f}  {l.get('goal_met', '(floor)')}")
PY
