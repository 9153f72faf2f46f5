#!/usr/bin/env bash
# A broker's trade record of N rows (100,000 by default; bench/make_trade_record.py) imported
# into the demo book with `durafin-cli import trades`, then reconciled with `durafin-cli
# reconcile`, beside the same trades settled order by order (bench/settle_typed.cpp: each
# entered and confirmed as its own command, one recalculation at the end). Each run starts
# from a fresh copy of the demo installation; the runs alternate in rounds. Prints one JSON
# line and one table row per contender: median, min-max, peak memory, the load average.
#
# usage: bench/import_compare.sh BUILD_DIR [ROWS] [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [ROWS] [ROUNDS]}" && pwd)
rows=${2:-100000}
rounds=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=$build/cli/durafin-cli
"$root/bench/make_trade_record.py" "$rows" "$work/record.xls"
"$cli" init "$work/template" --demo >/dev/null

declare -A times mem
run() {  # name command...: a fresh copy, then the timed command
    local name=$1; shift
    rm -rf "$work/home" && cp -a "$work/template" "$work/home"
    [[ $name == reconcile ]] && "$cli" --home "$work/home" --account 示范帐户 import trades "$work/record.xls" \
        --qsdm zszq --zjzh 32150088 >/dev/null
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null || [[ $name == reconcile ]]
    read -r s kb < <(tail -n 1 "$work/t")  # after a "Command exited with non-zero status" line
    times[$name]+="$s "
    mem[$name]=$(( ${mem[$name]:-0} > kb / 1024 ? ${mem[$name]:-0} : kb / 1024 ))
}
names=(import reconcile typed)
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 3; k++)); do
        name=${names[(r + k) % 3]}
        case $name in
            import) run import "$cli" --home "$work/home" --account 示范帐户 import trades "$work/record.xls" \
                        --qsdm zszq --zjzh 32150088 ;;
            reconcile) run reconcile "$cli" --home "$work/home" --account 示范帐户 reconcile "$work/record.xls" \
                           --qsdm zszq --zjzh 32150088 ;;
            typed) run typed "$build/bench/settle_typed" "$work/home" 示范帐户 "$work/record.xls" zszq 32150088 ;;
        esac
    done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
for name in "${names[@]}"; do
    python3 - "$name" "$rows" "${mem[$name]}" "$load_start" "$load_end" ${times[$name]} <<'PY'
import json, statistics, sys
name, rows, mb, l0, l1, *t = sys.argv[1:]
t = [float(x) for x in t]
what = {"import": "durafin-cli import trades", "reconcile": "durafin-cli reconcile (after the import)",
        "typed": "settle_typed: each trade entered and confirmed"}[name]
print(json.dumps({"goal": f"broker record {int(rows):,} rows", "contender": what, "median_s": statistics.median(t),
                  "min_s": min(t), "max_s": max(t), "peak_mb": int(mb), "load": [l0, l1]}, ensure_ascii=False))
print(f"| broker record {int(rows):,} rows | {what} | {statistics.median(t):.2f} ({min(t):.2f}-{max(t):.2f}) | {mb} |")
PY
done
