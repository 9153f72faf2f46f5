#!/bin/sh
# Times the desktop program's windows on a book of open lots with a fund ledger of as many
# rows (bench/window_bench, drawn offscreen): login until the main window is ready, the
# holdings editor, the order window on a holding and on a pending order, the new fund account
# window, the fund ledger window, the fund management window and each of its pages, cash
# in/out, transfer, statistics, optimisation and grouping. Beside them it times
# `durafin-cli recalc` on the same book, the recalculation that the editor runs when it
# opens. Prints one JSON line per step (wall median, min-max of every round of every
# process, the median processor time, peak memory of the process, its ratio to the goal of
# 0.3 s and whether it meets the goal of 0.3 s under 150 MB), then the same as a table.
#
# Usage: bench/window_compare.sh [BUILD_DIR [ROWS]]
#   BUILD_DIR  the CMake build folder holding cli/durafin-cli and bench/window_bench (default: build)
#   ROWS       open lots in the book (default: 100000), made by make_journal.py --kind open, and
#              rows of its fund ledger, made by make_fund_ledger.py and computed by `fund recalc`
# Environment: PROCESSES (runs of window_bench, default 3), ROUNDS (rounds of each step in a
# run, default 5), BENCH_BEFORE (an earlier window_bench, run on its own copy of the book,
# alternating with this one).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" 2>/dev/null && pwd) || { echo "window_compare: no build folder ${1:-build}" >&2; exit 2; }
rows=${2:-100000}
processes=${PROCESSES:-3}
rounds=${ROUNDS:-5}
cli=$build/cli/durafin-cli
bench=$build/bench/window_bench
for program in "$cli" "$bench"; do
    [ -x "$program" ] || { echo "window_compare: $program not found; build the project first" >&2; exit 2; }
done
command -v sqlite3 > /dev/null || { echo "window_compare: sqlite3 is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The book's rows in the holdings of the installation's own account, recalculated once,
# and one pending buy for the order window's confirm mode.
python3 "$here/make_journal.py" --kind open --rows "$rows" --out "$work" >&2
"$here/load_book.sh" "$cli" "$work"
python3 "$here/make_fund_ledger.py" --rows "$rows" --db "$work/inst/user/account.db" >&2
"$cli" --home "$work/inst" --account 我的帐户 --today 2026-12-13 --yes fund recalc --from 1 > /dev/null
"$cli" --home "$work/inst" --account 我的帐户 --today 2026-12-13 --yes order buy --qsdm gtja --zjzh 1001 --gddm A1 --code 600001 --qty 100 --price 6 > /dev/null
[ -z "${BENCH_BEFORE:-}" ] || cp -r "$work/inst" "$work/inst-before"

# Each process's JSON lines, labelled with the program; runs alternate between the two.
: > "$work/runs.jsonl"
run_bench() {  # LABEL PROGRAM HOME
    QT_QPA_PLATFORM=offscreen "$2" "$3" "$rounds" > "$work/out" 2> "$work/stderr" ||
        { cat "$work/stderr" >&2; exit 1; }
    sed -n "s/^{/{\"program\": \"$1\", /p" "$work/out" >> "$work/runs.jsonl"
}
run_recalc() {
    start=$(date +%s.%N)
    /usr/bin/time -f "%M %U %S" -o "$work/usage" "$cli" --home "$work/inst" --account 我的帐户 --today 2026-12-13 \
        recalc > /dev/null
    end=$(date +%s.%N)
    awk -v wall="$(awk "BEGIN { print $end - $start }")" '{ printf "{\"program\": \"durafin-cli\", \"step\": \"recalc, nothing changed\", \"rounds_s\": [%s], \"cpu_s\": [%s], \"peak_mb\": %d}\n", wall, $2 + $3, $1 / 1024 }' "$work/usage" >> "$work/runs.jsonl"
}
for p in $(seq "$processes"); do
    if [ -n "${BENCH_BEFORE:-}" ] && [ $((p % 2)) -eq 0 ]; then
        run_bench before "$BENCH_BEFORE" "$work/inst-before"
        run_bench after "$bench" "$work/inst"
    else
        run_bench after "$bench" "$work/inst"
        [ -z "${BENCH_BEFORE:-}" ] || run_bench before "$BENCH_BEFORE" "$work/inst-before"
    fi
    run_recalc
done

python3 - "$work/runs.jsonl" "$rows" "$(cat /proc/loadavg)" <<'EOF'
import collections, json, statistics, sys
runs = collections.OrderedDict()
for line in open(sys.argv[1]):
    r = json.loads(line)
    s = runs.setdefault((r["program"], r["step"]), {"rounds_s": [], "cpu_s": [], "peak_mb": 0})
    s["rounds_s"] += r["rounds_s"]
    s["cpu_s"] += r["cpu_s"]
    s["peak_mb"] = max(s["peak_mb"], r["peak_mb"])
# The goal of every window: ready within 0.3 s, the process under 150 MB. The recalculation
# beside them is no window: it has no goal.
goal_s, goal_mb = 0.3, 150
out = []
for (program, step), s in runs.items():
    t = s["rounds_s"]
    o = {"goal": f"window <= {goal_s} s, < {goal_mb} MB", "program": program, "step": step,
         "rows": int(sys.argv[2]), "rounds": len(t), "median_s": round(statistics.median(t), 3),
         "min_s": round(min(t), 3), "max_s": round(max(t), 3),
         "median_cpu_s": round(statistics.median(s["cpu_s"]), 3), "peak_mb": s["peak_mb"],
         "load": sys.argv[3]}
    if program != "durafin-cli":
        o["ratio_to_goal"] = round(o["median_s"] / goal_s, 2)
        o["met"] = "met" if o["median_s"] <= goal_s and o["peak_mb"] < goal_mb else "not met"
    out.append(o)
for o in out:
    print(json.dumps(o, ensure_ascii=False))
print(f"\nopen-lots book and fund ledger, {int(sys.argv[2]):,} rows each (wall median, min-max; processor median;"
      f" peak memory of the process; ratio to the goal of {goal_s} s; goal {goal_s} s and < {goal_mb} MB)")
print(f"load average at the end: {sys.argv[3]}")
for o in out:
    # Chinese captions take two columns a character: pad by display width.
    width = sum(2 if ord(c) > 0x2E80 else 1 for c in o["step"])
    step = o["step"] + " " * max(0, 36 - width)
    print(f"  {o['program']:12} {step} {o['median_s']:7.3f} s  ({o['min_s']:.3f}-{o['max_s']:.3f})"
          f"  cpu {o['median_cpu_s']:6.3f} s  {o['peak_mb']:7.1f} MB  x{o['rounds']:<3}"
          f"  {o.get('ratio_to_goal', ''):>5}  {o.get('met', '')}")
EOF
