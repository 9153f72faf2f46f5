#!/bin/sh
# Times `durafin-cli quotes exchange` reading a 20,000-row Shanghai quote file shaped like
# SHOW2003.DBF (and the real Shenzhen file of the same day) into a fresh demo installation,
# beside python3's dbfread merely reading the same Shanghai file, whole process against
# whole process. Runs alternate, each round in turn; prints the median wall time with
# min-max, the CPU time (user + system) and peak memory of each, and the ratio of the medians.
# With CLI_BEFORE set to an earlier durafin-cli, that one is timed too, in the same rounds on
# its own fresh copy of the installation.
#
# Usage: bench/exchange_compare.sh [BUILD_DIR]
#        (environment: ROUNDS, default 7; ROWS, default 20000; CLI_BEFORE)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rounds=${ROUNDS:-7}
rows=${ROWS:-20000}
# The Debian python3, which python3-dbfread installs into.
py=${PYTHON:-/usr/bin/python3}
cli=$(cd "$build" 2>/dev/null && pwd)/cli/durafin-cli
real=${DURAFIN_REAL_FIXTURES:-$here/../../shared/fixtures/real}/exchange-dbf/mock-stock_2010-11
[ -x "$cli" ] || { echo "exchange_compare: $cli not found; build the project first" >&2; exit 2; }
[ -f "$real/SHOW2003.DBF" ] || { echo "exchange_compare: real quote files not found in $real" >&2; exit 2; }
"$py" -c "import dbfread" 2> /dev/null || { echo "exchange_compare: python3-dbfread is needed (scripts/setup-deps)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/make_show2003.py" "$real/SHOW2003.DBF" "$work/SHOW2003.DBF" "$rows"
"$cli" init "$work/base" --demo > /dev/null

# dbfread reading every record; the exchange's "-.---" cells read as no value, as in Durafin.
read='import dbfread, sys
class Parser(dbfread.FieldParser):
    def parseN(self, field, data):
        try:
            return super().parseN(field, data)
        except ValueError:
            return None
list(dbfread.DBF(sys.argv[1], encoding="gbk", parserclass=Parser))'

# One timed run: "seconds cpu_seconds peak_kb" appended to the program's file (wall clock
# in nanoseconds around the process; user + system time and peak resident memory from
# /usr/bin/time).
timed() {
    name=$1
    shift
    start=$(date +%s%N)
    /usr/bin/time -f "%U %S %M" -o "$work/one" "$@" > /dev/null
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(cat "$work/one")" |
        awk '{ printf "%.6f %.2f %s\n", $1 / 1e6, $2 + $3, $4 }' >> "$work/$name.times"
}

import() {
    rm -rf "$work/inst"
    cp -a "$work/base" "$work/inst"
    timed "$1" "$2" --home "$work/inst" quotes exchange --sh "$work/SHOW2003.DBF" --sz "$real/SJSHQ.DBF"
}

# Each round runs the programs in an order rotated from the round before.
programs="durafin dbfread${CLI_BEFORE:+ before}"
run() {
    case $1 in
        durafin) import durafin "$cli" ;;
        before) import before "$CLI_BEFORE" ;;
        dbfread) timed dbfread "$py" -c "$read" "$work/SHOW2003.DBF" ;;
    esac
}
i=0
while [ "$i" -lt "$rounds" ]; do
    set -- $programs
    shift $((i % $#))
    for p in "$@"; do run "$p"; done
    set -- $programs
    j=0
    while [ "$j" -lt $((i % $#)) ]; do
        run "$1"
        shift
        j=$((j + 1))
    done
    i=$((i + 1))
done

python3 - "$work" "$rows" "$rounds" $programs <<'PY'
import statistics, sys
work, rows, rounds, programs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
res = {}
for name in programs:
    runs = [tuple(map(float, l.split())) for l in open(f"{work}/{name}.times")]
    t = [r[0] for r in runs]
    cpu = [r[1] for r in runs]
    res[name] = (statistics.median(t), statistics.median(cpu))
    print(f"{name:8s} median {statistics.median(t):.3f} s (min {min(t):.3f}, max {max(t):.3f}), "
          f"CPU median {statistics.median(cpu):.2f} s, peak memory {max(r[2] for r in runs) / 1024:.1f} MB, "
          f"{rounds} runs, {rows} rows")
for name in [p for p in programs if p != "dbfread"]:
    print(f"dbfread reading / {name} importing: {res['dbfread'][0] / res[name][0]:.1f}x wall, "
          f"{res['dbfread'][1] / max(res[name][1], 0.01):.1f}x CPU")
PY
