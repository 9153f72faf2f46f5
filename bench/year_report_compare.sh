#!/usr/bin/env bash
# `durafin-cli report year` on a book of N imported trades (100,000 by default): the demo book
# valued on 2024-12-31 (kept in the history by the valuation of the next day), a broker's trade record of N rows over 2025 (bench/make_trade_record.py)
# imported on 2025-12-31, and the book valued again on 2026-01-05 (which keeps the valuation of
# 2025-12-31 in the history). Then the yearly report of 2025, printed as text and as JSON, each
# run a whole process on a fresh copy of that book, the two alternating in rounds. Prints one
# JSON line and one table row per contender: median, min-max, peak memory, the load average.
#
# usage: bench/year_report_compare.sh BUILD_DIR [ROWS] [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [ROWS] [ROUNDS]}" && pwd)
rows=${2:-100000}
rounds=${3:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=$build/cli/durafin-cli
book() { "$cli" --home "$work/template" --account 示范帐户 "$@"; }
"$root/bench/make_trade_record.py" "$rows" "$work/record.xls"
"$cli" init "$work/template" --demo >/dev/null
book --today 2024-12-31 recalc >/dev/null
book --today 2025-01-01 recalc >/dev/null  # the first valuation of a day keeps the last one before it
book --today 2025-12-31 import trades "$work/record.xls" --qsdm zszq --zjzh 32150088 >/dev/null
book --today 2026-01-05 recalc >/dev/null

declare -A times mem
run() {  # name command...: a fresh copy, then the timed command
    local name=$1; shift
    rm -rf "$work/home" && cp -a "$work/template" "$work/home"
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >"$work/out"
    read -r s kb < <(tail -n 1 "$work/t")
    times[$name]+="$s "
    mem[$name]=$(( ${mem[$name]:-0} > kb / 1024 ? ${mem[$name]:-0} : kb / 1024 ))
}
names=(text json)
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 2; k++)); do
        name=${names[(r + k) % 2]}
        json=()
        [[ $name == json ]] && json=(--json)
        run "$name" "$cli" --home "$work/home" --account 示范帐户 --today 2026-01-05 "${json[@]}" report year --year 2025
    done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
lots=$("$cli" --home "$work/home" --account 示范帐户 --today 2026-01-05 --json report year --year 2025 |
    python3 -c 'import json, sys; print(sum(len(a["lots"]) for a in json.load(sys.stdin)["accounts"]))')
for name in "${names[@]}"; do
    python3 - "$name" "$rows" "${mem[$name]}" "$lots" "$load_start" "$load_end" ${times[$name]} <<'PY'
import json, statistics, sys
name, rows, mb, lots, l0, l1, *t = sys.argv[1:]
t = [float(x) for x in t]
what = {"text": "durafin-cli report year (text)", "json": "durafin-cli report year --json"}[name]
goal = f"yearly report, {int(rows):,} imported trades ({lots} lots closed)"
print(json.dumps({"goal": goal, "contender": what, "median_s": statistics.median(t), "min_s": min(t), "max_s": max(t),
                  "peak_mb": int(mb), "load": [l0, l1]}, ensure_ascii=False))
print(f"| {goal} | {what} | {statistics.median(t):.2f} ({min(t):.2f}-{max(t):.2f}) | {mb} |")
PY
done
