#!/usr/bin/env python3
"""Times whole processes on one book prepared by ledger_compare.sh, in rounds: each round
runs every program once, in an order that rotates from round to round, so that no program
always runs first or after the same neighbour. Each run is timed from start to exit
(wall clock) with its own peak resident memory (/usr/bin/time -f %M).

Programs:
  durafin new prices   `durafin-cli recalc` after every position got a price it did not
                       have in the round before (the price change is made before the timing)
  durafin unchanged    `durafin-cli recalc` right after a recalculation, nothing changed
  durafin before       the same two with an earlier durafin-cli (--cli-before), on its own
                       copy of the installation
  sqlite3 set-based    one set-based UPDATE of the same value columns, on a copy of the same
                       file with the same new prices: the floor of writing every open row
  hledger / ledger     `bal -V` of the same book as a journal, valued on the price date
  table dump           `durafin-cli table dump tr2` as JSON and as text, beside
                       `sqlite3 -json` of the same query (every row in row-id order)

Prints one JSON line per program (median, min and max in seconds, peak memory in MB,
and the ratios the issue asks for), then the same as a table.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

PRICE_DATE = "2026-12-13"
OPEN = "NOT (\"WTH\" >= 'P' AND \"WTH\" < 'PA')"
# The value columns a recalculation writes, computed for every open row in one statement.
SET_BASED = f"""UPDATE tr2 SET
  COST1 = AMT * PRICE1, COST2 = round(AMT * PRICE2),
  SXF = abs(AMT * PRICE1) * 0.0015, YHS = abs(AMT * PRICE1) * 0.001,
  INCOME = round(AMT * PRICE2) - AMT * PRICE1 * 1.0025,
  INC = CASE WHEN AMT * PRICE1 <> 0 THEN (round(AMT * PRICE2) - AMT * PRICE1 * 1.0025) * 100 / (AMT * PRICE1)
        ELSE 9999.9 END,
  PER = round(round(AMT * PRICE2) * 10000 / (SELECT sum(AMT * PRICE2) FROM tr2 WHERE {OPEN})) * 0.01
WHERE {OPEN} AND LX NOT IN ('zzc', 'zzz');"""


def new_prices(db, round_number):
    factor = 1.01 + 0.01 * (round_number % 40)
    subprocess.run(["sqlite3", db, f"UPDATE tr2 SET PRICE2 = round(PRICE1 * {factor}, 2) "
                                   f"WHERE {OPEN} AND LX NOT IN ('xj', 'zzc', 'zzz')"], check=True)


def timed(cmd):
    """Wall seconds and peak memory in MB (as /usr/bin/time -f %M gives it) of one run; a
    failed run stops the benchmark."""
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if run.returncode != 0:
            raise SystemExit(f"timed_runs: {' '.join(cmd)} failed ({run.returncode}): "
                             f"{run.stderr.decode(errors='replace').strip()}")
        return wall, int(peak.read().split()[-1]) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--book", required=True, help="the book's name in the output")
    parser.add_argument("--rows", type=int, required=True)
    parser.add_argument("--dir", required=True, help="folder of the prepared book")
    parser.add_argument("--cli", required=True, help="durafin-cli")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--tools", default="hledger ledger")
    parser.add_argument("--cli-before", help="an earlier durafin-cli, timed on its own copy of the installation")
    args = parser.parse_args()

    home = os.path.join(args.dir, "inst")
    account_db = os.path.join(home, "user", "account.db")
    floor_db = os.path.join(args.dir, "floor.db")
    journal = os.path.join(args.dir, "book.journal")

    def durafin_run(cli, home, label):
        def run(round_number):
            new_prices(os.path.join(home, "user", "account.db"), round_number)
            cmd = [cli, "--home", home, "--account", "我的帐户", "--today", PRICE_DATE, "recalc"]
            return {f"{label}, new prices": timed(cmd), f"{label}, unchanged": timed(cmd)}
        return run

    def floor(round_number):
        new_prices(floor_db, round_number)
        return {"sqlite3 set-based UPDATE": timed(["sqlite3", floor_db, SET_BASED])}

    def dumps(_):
        dump = [args.cli, "--home", home, "--account", "我的帐户", "table", "dump", "tr2"]
        return {"durafin table dump --json": timed(dump + ["--json"]),
                "durafin table dump (text)": timed(dump),
                "sqlite3 -json, same query": timed(["sqlite3", "-json", account_db,
                                                    "SELECT rowid AS _row, * FROM tr2 ORDER BY rowid"])}

    programs = [durafin_run(args.cli, home, "durafin recalc"), floor, dumps]
    if args.cli_before:
        programs.append(durafin_run(args.cli_before, os.path.join(args.dir, "inst-before"), "durafin before"))
    tools = {
        "hledger": ["hledger", "-f", journal, "bal", "-V", "assets", f"--today={PRICE_DATE}"],
        "ledger": ["ledger", "-f", journal, "bal", "-V", "assets", "--now", PRICE_DATE],
    }
    for name in args.tools.split():
        if subprocess.run(["sh", "-c", f"command -v {name}"], stdout=subprocess.DEVNULL).returncode == 0:
            programs.append(lambda _, name=name: {f"{name} bal -V": timed(tools[name])})
        else:
            print(f"timed_runs: {name} not found, left out (scripts/setup-deps --bench installs it)", file=sys.stderr)

    runs = {}
    for r in range(args.rounds):
        order = programs[r % len(programs):] + programs[:r % len(programs)]
        for program in order:
            for name, result in program(r + 1).items():
                runs.setdefault(name, []).append(result)

    summary = {}
    for name, results in runs.items():
        walls = [w for w, _ in results]
        summary[name] = {"book": args.book, "rows": args.rows, "program": name, "rounds": len(results),
                         "median_s": round(statistics.median(walls), 3), "min_s": round(min(walls), 3),
                         "max_s": round(max(walls), 3), "peak_mb": round(max(m for _, m in results), 1)}
    new = summary["durafin recalc, new prices"]["median_s"]
    summary["durafin recalc, new prices"]["x_set_based"] = round(new / summary["sqlite3 set-based UPDATE"]["median_s"], 2)
    summary["durafin recalc, unchanged"]["x_new_prices"] = round(summary["durafin recalc, unchanged"]["median_s"] / new, 2)
    dump_json = summary["durafin table dump --json"]
    dump_json["x_sqlite3_json"] = round(dump_json["median_s"] / summary["sqlite3 -json, same query"]["median_s"], 2)
    summary["durafin table dump (text)"]["x_dump_json"] = round(
        summary["durafin table dump (text)"]["median_s"] / dump_json["median_s"], 2)
    for name in summary:
        if name.endswith("bal -V"):
            summary[name]["x_durafin_new_prices"] = round(summary[name]["median_s"] / new, 1)
    for line in summary.values():
        print(json.dumps(line, ensure_ascii=False))

    print(f"\n{args.book} book, {args.rows:,} rows, {args.rounds} rounds (median, min-max, peak memory):")
    for s in summary.values():
        ratios = ", ".join(f"{k} {v}" for k, v in s.items() if k.startswith("x_"))
        print(f"  {s['program']:28} {s['median_s']:7.3f} s  ({s['min_s']:.3f}-{s['max_s']:.3f})"
              f"  {s['peak_mb']:7.1f} MB  {ratios}")


if __name__ == "__main__":
    main()
