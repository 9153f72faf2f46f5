#!/usr/bin/env python3
"""Times the start of durafin-cli and the holdings recalculation from 10,000 to 1,000,000
open lots, each beside its floor, in rounds: each round runs every contender once (the
start pair --start-runs times), in an order that rotates from round to round. Each run is a whole process timed from start to
exit (wall clock) with its peak resident memory (/usr/bin/time -f %M).

Goals and their floors:
  start        `durafin-cli login` on the installation's own account, beside
               `sqlite3 :memory: 'select 1'`: at most 1.5 x (also shown, not a goal:
               sqlite3 opening copies of the two files the login opens)
  trades N     `durafin-cli recalc` with new prices on the trade book of N rows (buys and
               first-in-first-out sales, a few lots left open), beside one set-based UPDATE
               of the same value columns on a copy of the same file (timed_runs.py):
               at most 1.5 x
  open N       the same on N open lots: at most 1.5 x; at 1,000,000 also under 120 MB, and
               the memory grows linearly (the growth per row of each larger book at most
               that of the step before it, with a tenth of slack)

Prints one JSON line per goal and contender (median, min and max in seconds, peak memory
in MB, the ratio to the floor, met or not met), then the same as a table, with the load
average (/proc/loadavg) before and after.

Usage: bench/start_and_scale.py [--build build] [--open 10000,100000,1000000]
                                [--trades 100000] [--rounds 5] [--start-runs 10]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from timed_runs import PRICE_DATE, SET_BASED, new_prices, timed

HERE = os.path.dirname(os.path.abspath(__file__))
ACCOUNT = "我的帐户"
GOAL_RATIO = 1.5
GOAL_MB_AT_MILLION = 120


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def prepare(cli, kind, rows, folder):
    """A book written by make_journal.py, loaded and recalculated once; its copy for the floor."""
    subprocess.run([sys.executable, os.path.join(HERE, "make_journal.py"), "--kind", kind, "--rows", str(rows),
                    "--out", folder], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(HERE, "load_book.sh"), cli, folder], check=True)
    shutil.copy(os.path.join(folder, "inst", "user", "account.db"), os.path.join(folder, "floor.db"))


def recalc_goal(cli, name, folder):
    """The recalculation after new prices and the set-based UPDATE after the same prices."""
    home = os.path.join(folder, "inst")
    floor_db = os.path.join(folder, "floor.db")

    def durafin(round_number):
        new_prices(os.path.join(home, "user", "account.db"), round_number)
        return timed([cli, "--home", home, "--account", ACCOUNT, "--today", PRICE_DATE, "recalc"])

    def floor(round_number):
        new_prices(floor_db, round_number)
        return timed(["sqlite3", floor_db, SET_BASED])

    return name, [("durafin-cli recalc, new prices", durafin), ("sqlite3 set-based UPDATE", floor)]


def start_goal(cli, home):
    def login(_):
        return timed([cli, "--home", home, "--account", ACCOUNT, "login"])

    def sqlite(_):
        return timed(["sqlite3", ":memory:", "select 1"])

    # Beside the floor, not a goal: sqlite3 opening copies of the two files a login opens and
    # reading both schemas, which is what the login's own database work costs at the least.
    peer = os.path.join(os.path.dirname(home), "peer")
    os.makedirs(peer, exist_ok=True)
    shutil.copy(os.path.join(home, "durafin.db"), peer)
    shutil.copy(os.path.join(home, "user", "account.db"), peer)
    both = (f"ATTACH '{os.path.join(peer, 'account.db')}' AS wsp; SELECT count(*) FROM sqlite_master; "
            "SELECT count(*) FROM wsp.sqlite_master")

    def sqlite_files(_):
        return timed(["sqlite3", os.path.join(peer, "durafin.db"), both])

    return "start", [("durafin-cli login", login), ("sqlite3 :memory: 'select 1'", sqlite),
                     ("sqlite3 the login's two files", sqlite_files)]


def summarise(goal, contender, results, floor):
    walls = [w for w, _ in results]
    line = {"goal": goal, "contender": contender, "runs": len(results),
            "median_s": round(statistics.median(walls), 4), "min_s": round(min(walls), 4),
            "max_s": round(max(walls), 4), "peak_mb": round(max(m for _, m in results), 1)}
    if floor is not None:
        line["x_floor"] = round(line["median_s"] / floor, 2)
        line["goal_met"] = "met" if line["x_floor"] <= GOAL_RATIO else "not met"
    return line


def growth_lines(lines, sizes):
    """Peak memory per row between consecutive open books, and the 120 MB goal at a million."""
    out = []
    recalc = {n: next(l for l in lines if l["goal"] == f"open {n:,}" and l["contender"].startswith("durafin"))
              for n in sizes}
    before = None
    for a, b in zip(sizes, sizes[1:]):
        per_row = (recalc[b]["peak_mb"] - recalc[a]["peak_mb"]) * 1024 * 1024 / (b - a)
        line = {"goal": f"growth {a:,} to {b:,}", "contender": "durafin-cli recalc, new prices",
                "bytes_per_row": round(per_row, 1)}
        if before is not None:
            line["goal_met"] = "met" if per_row <= before * 1.1 else "not met"
        out.append(line)
        before = per_row
    if 1_000_000 in recalc:
        peak = recalc[1_000_000]["peak_mb"]
        out.append({"goal": "memory at 1,000,000", "contender": "durafin-cli recalc, new prices", "peak_mb": peak,
                    "goal_met": "met" if peak < GOAL_MB_AT_MILLION else "not met"})
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the CMake build folder holding cli/durafin-cli")
    parser.add_argument("--open", default="10000,100000,1000000", help="sizes of the open books, comma-separated")
    parser.add_argument("--trades", default="100000", help="sizes of the trade books, comma-separated")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--start-runs", type=int, default=10, help="runs of the start pair in each round")
    args = parser.parse_args()
    cli = os.path.join(os.path.abspath(args.build), "cli", "durafin-cli")
    if not os.access(cli, os.X_OK):
        raise SystemExit(f"start_and_scale: {cli} not found; build the project first")
    if not shutil.which("sqlite3"):
        raise SystemExit("start_and_scale: sqlite3 is needed")
    open_sizes = sorted(int(n) for n in args.open.split(",") if n)
    trade_sizes = [int(n) for n in args.trades.split(",") if n]

    with tempfile.TemporaryDirectory() as work:
        goals = []
        for kind, sizes in (("trades", trade_sizes), ("open", open_sizes)):
            for n in sizes:
                folder = os.path.join(work, f"{kind}-{n}")
                prepare(cli, kind, n, folder)
                goals.append(recalc_goal(cli, f"{kind} {n:,}", folder))
        first = os.path.join(work, f"{'trades' if trade_sizes else 'open'}-{(trade_sizes or open_sizes)[0]}", "inst")
        goals.insert(0, start_goal(cli, first))

        load_before = loadavg()
        runs = {}
        # A start takes milliseconds, so each round runs the start pair several times (still
        # alternated) for a steadier median on a shared machine.
        contenders = [(goal, name, run) for goal, pair in goals
                      for _ in range(args.start_runs if goal == "start" else 1) for name, run in pair]
        for r in range(args.rounds):
            shift = r % len(contenders)
            for goal, name, run in contenders[shift:] + contenders[:shift]:
                runs.setdefault((goal, name), []).append(run(r + 1))
        load_after = loadavg()

    lines = []
    for goal, pair in goals:
        floor_name = pair[1][0]
        floor = statistics.median(w for w, _ in runs[(goal, floor_name)])
        lines.append(summarise(goal, pair[0][0], runs[(goal, pair[0][0])], floor))
        lines.append(summarise(goal, floor_name, runs[(goal, floor_name)], None))
        lines += [summarise(goal, name, runs[(goal, name)], None) for name, _ in pair[2:]]
    lines += growth_lines(lines, open_sizes)
    for line in lines:
        print(json.dumps(dict(line, load=f"{load_before} / {load_after}"), ensure_ascii=False))

    print(f"\n{args.rounds} rounds; load average before {load_before}, after {load_after}")
    print(f"{'goal':24} {'contender':32} {'median s':>9} {'min-max s':>15} {'peak MB':>8} {'x floor':>8}  goal")
    for l in lines:
        if "median_s" in l:
            span = f"{l['min_s']:.3f}-{l['max_s']:.3f}"
            ratio = f"{l['x_floor']:.2f}" if "x_floor" in l else ""
            print(f"{l['goal']:24} {l['contender']:32} {l['median_s']:9.3f} {span:>15} {l['peak_mb']:8.1f}"
                  f" {ratio:>8}  {l.get('goal_met', '')}")
        elif "bytes_per_row" in l:
            print(f"{l['goal']:24} {l['contender']:32} {l['bytes_per_row']:.1f} bytes a row of peak memory"
                  f"  {l.get('goal_met', '')}")
        else:
            print(f"{l['goal']:24} {l['contender']:32} {'':9} {'':>15} {l['peak_mb']:8.1f} {'':>8}  {l['goal_met']}")


if __name__ == "__main__":
    main()
