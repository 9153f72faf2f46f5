#!/bin/sh
# Runs every whole-process comparison one after the other in one run, so that the figures of
# bench/README.md come from one sitting: the start of durafin-cli and the recalculation from
# 10,000 to 1,000,000 open lots (start_and_scale.py), the fund commands (fund_compare.sh),
# every `stats` choice (stats_compare.sh) and every window (window_compare.sh). Each part's
# JSON lines and table go to the output as they come, with the load average before and after
# the part. No build may run meanwhile.
#
# Usage: bench/compare_all.sh [BUILD_DIR]
# Environment: OPEN (open-lot books of start_and_scale.py, default 10000,100000,1000000),
# ROUNDS (rounds of each part, default 5).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rounds=${ROUNDS:-5}

part() {
    echo "== $* (load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M:%S) UTC)"
    "$@"
    echo "== done (load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M:%S) UTC)"
}

part python3 "$here/start_and_scale.py" --build "$build" --open "${OPEN:-10000,100000,1000000}" \
    --trades 100000 --rounds "$rounds"
ROUNDS=$rounds part "$here/fund_compare.sh" "$build"
ROUNDS=$rounds part "$here/stats_compare.sh" "$build"
ROUNDS=$rounds part "$here/window_compare.sh" "$build"
