#!/bin/sh
# Values one book of open positions three ways and prints the times side by side:
# Durafin's holdings recalculation (recalc_bench --book), `hledger bal -V` and `ledger bal -V`
# over the same positions written as a journal with market prices (make_journal.py).
#
# Usage: bench/ledger_compare.sh [BUILD_DIR [ROWS...]]
#   BUILD_DIR  the CMake build folder holding bench/recalc_bench (default: build)
#   ROWS       book sizes in open rows (default: 1000 10000 100000)
# Environment: TOOLS (default "hledger ledger"), RUNS (runs per tool; default 10, 3 from
# 10,000 rows, 1 from 100,000 rows).
# Times: hyperfine when installed, else /usr/bin/time. Durafin's figures are the mean of
# Google Benchmark's iterations (the book is loaded once, outside the timing).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-1000 10000 100000}
tools=${TOOLS:-hledger ledger}
bench=$build/bench/recalc_bench
if [ ! -x "$bench" ]; then
    echo "ledger_compare: $bench not found; build the project first" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

runs_for() {
    if [ -n "${RUNS:-}" ]; then echo "$RUNS"
    elif [ "$1" -ge 100000 ]; then echo 1
    elif [ "$1" -ge 10000 ]; then echo 3
    else echo 10
    fi
}

# Times `tool -f journal bal -V assets`; writes <tool>.times ("wall user sys" per run) and
# <tool>.total (the tool's last output line, its grand total).
time_tool() {
    tool=$1 dir=$2 runs=$3
    journal=$dir/book.journal
    "$tool" -f "$journal" bal -V assets | tail -n 1 > "$dir/$tool.total"
    if command -v hyperfine > /dev/null; then
        warmup=1
        [ "$runs" -gt 1 ] || warmup=0
        hyperfine -N --style none --warmup "$warmup" --runs "$runs" --export-json "$dir/$tool.json" \
            "$tool -f $journal bal -V assets" > /dev/null
        python3 -c 'import json,sys
for r in json.load(open(sys.argv[1]))["results"]:
    for t in r["times"]: print(t, r["user"], r["system"])' "$dir/$tool.json" > "$dir/$tool.times"
    else
        i=0
        while [ "$i" -lt "$runs" ]; do
            /usr/bin/time -f '%e %U %S' -a -o "$dir/$tool.times" "$tool" -f "$journal" bal -V assets > /dev/null
            i=$((i + 1))
        done
    fi
}

for n in $sizes; do
    dir=$work/$n
    python3 "$here/make_journal.py" --rows "$n" --out "$dir"
    "$bench" --book="$dir/positions.csv" --benchmark_filter='^BM_UpCalcBook/' \
        --benchmark_format=json > "$dir/durafin.json" 2> /dev/null
    for tool in $tools; do
        if command -v "$tool" > /dev/null; then
            time_tool "$tool" "$dir" "$(runs_for "$n")"
        else
            echo "ledger_compare: $tool is not installed; skipped" >&2
        fi
    done
    python3 - "$dir" "$n" $tools <<'EOF'
import json, os, sys
folder, rows, tools = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
print(f"\n{rows:,} open rows")
print(f"  {'':34} {'wall s':>9} {'cpu s':>9}  market total")
durafin = json.load(open(os.path.join(folder, "durafin.json")))["benchmarks"]
ms = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
for b in durafin:
    scale = ms[b["time_unit"]]
    label = "Durafin up_calc, " + ("nothing changed" if b["name"].endswith("unchanged") else "new prices")
    total = f"{b['market_total']:,.0f}" if b["name"].endswith("unchanged") else "(prices changed by the run)"
    print(f"  {label:34} {b['real_time'] * scale:9.3f} {b['cpu_time'] * scale:9.3f}  {total}")
for tool in tools:
    times = os.path.join(folder, tool + ".times")
    if not os.path.exists(times):
        continue
    runs = [list(map(float, line.split())) for line in open(times) if line.strip()]
    wall = sum(r[0] for r in runs) / len(runs)
    cpu = sum(r[1] + r[2] for r in runs) / len(runs)
    total = open(os.path.join(folder, tool + ".total")).read().strip()
    print(f"  {tool + ' bal -V (' + str(len(runs)) + ' runs)':34} {wall:9.3f} {cpu:9.3f}  {total}")
print("  (Durafin accumulates its totals in 32-bit floats, hence the small difference in the total.)")
EOF
done
