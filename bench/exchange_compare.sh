#!/bin/sh
# Times `durafin-cli quotes exchange` reading a 20,000-row Shanghai quote file shaped like
# SHOW2003.DBF (and the real Shenzhen file of the same day) into a fresh demo installation,
# beside python3's dbfread merely reading the same Shanghai file, whole process against
# whole process. Runs alternate, each round in turn; prints the median wall time with
# min-max and peak memory of each, and the ratio of the medians.
#
# Usage: bench/exchange_compare.sh [BUILD_DIR]   (environment: ROUNDS, default 7; ROWS, default 20000)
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

# One timed run: "seconds peak_kb" appended to the program's file (wall clock in
# nanoseconds around the process, peak resident memory from /usr/bin/time).
timed() {
    name=$1
    shift
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/one" "$@" > /dev/null
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(cat "$work/one")" | awk '{ printf "%.6f %s\n", $1 / 1e6, $2 }' >> "$work/$name.times"
}

i=0
while [ "$i" -lt "$rounds" ]; do
    rm -rf "$work/inst"
    cp -a "$work/base" "$work/inst"
    if [ $((i % 2)) -eq 0 ]; then
        timed durafin "$cli" --home "$work/inst" quotes exchange --sh "$work/SHOW2003.DBF" --sz "$real/SJSHQ.DBF"
        timed dbfread "$py" -c "$read" "$work/SHOW2003.DBF"
    else
        timed dbfread "$py" -c "$read" "$work/SHOW2003.DBF"
        timed durafin "$cli" --home "$work/inst" quotes exchange --sh "$work/SHOW2003.DBF" --sz "$real/SJSHQ.DBF"
    fi
    i=$((i + 1))
done

python3 - "$work" "$rows" "$rounds" <<'PY'
import statistics, sys
work, rows, rounds = sys.argv[1], sys.argv[2], sys.argv[3]
res = {}
for name in ("durafin", "dbfread"):
    runs = [tuple(map(float, l.split())) for l in open(f"{work}/{name}.times")]
    t = [r[0] for r in runs]
    res[name] = statistics.median(t)
    print(f"{name:8s} median {statistics.median(t):.3f} s (min {min(t):.3f}, max {max(t):.3f}), "
          f"peak memory {max(r[1] for r in runs) / 1024:.1f} MB, {rounds} runs, {rows} rows")
print(f"dbfread reading / durafin importing: {res['dbfread'] / res['durafin']:.1f}x")
PY
