#!/usr/bin/env python3
"""Times the fund commands of an installation prepared by fund_compare.sh, whole processes
in rounds (every contender once a round, in an order that rotates from round to round),
each beside its floor: sqlite3 running statements that compute the same thing on a copy
of the same file. Each run is timed with its own peak memory (timed_runs.timed).

Goals and contenders:
  recalc      `durafin-cli fund recalc` after the first payment moved (by an amount that
              reaches every later row); floor: one UPDATE whose running totals, unit prices
              and units come from window functions, after the same change on the copy
  value       `durafin-cli fund value` after the last unit price moved, so every open row
              is valued again; floor: the same rows revalued by one UPDATE, then listed.
              The move raises the account's change counter as a write of the program
              does, so that the valuation runs; "value, nothing changed" times the same
              command again without a move, which the program leaves out, beside the
              same floor (which always revalues)
  investors   `durafin-cli fund investors` after the same move; floor: the revaluation and
              a sum by investor of the open rows (and "investors, nothing changed")
  statement   `durafin-cli fund report statement` of one investor after the same move;
              floor: the revaluation and that investor's rows (and "statement, nothing
              changed")
  settle      `durafin-cli fund settle` on a fresh copy of the unsettled ledger; floor: the
              withdrawals matched first-in-first-out by a window sum, on a fresh copy too

Prints one JSON line per contender, then a table: goal, contender, median and min-max
seconds, peak MB, ratio to the floor, and whether the goal is met (at most 1.5 times the
floor; the recalculation also under 60 MB).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from timed_runs import timed  # noqa: E402

TODAY = "2026-12-13"
KEY = "DT, PYCODE, Num, CZXH, XABC, B1, rowid"
LAST_KEY = "DT DESC, PYCODE DESC, Num DESC, CZXH DESC, XABC DESC, B1 DESC, rowid DESC"
FIRST_PAYMENT = f"(SELECT rowid FROM fund2 WHERE PYCODE NOT IN ('@@@', '***') ORDER BY {KEY} LIMIT 1)"
LAST_ROW = f"(SELECT rowid FROM fund2 ORDER BY {LAST_KEY} LIMIT 1)"
INVESTOR = "(PYCODE NOT IN ('***', '@@@') AND PYCODE NOT LIKE '$%')"

# The running total, the unit price (the product of the market rows' gains) and the units
# of every row, in key order, written in one statement.
RECALC_FLOOR = f"""
UPDATE fund2 SET FUND = c.fund, PRICE = c.price, UNIT = c.unit, INC = c.inc FROM (
  WITH k AS (SELECT rowid AS id, PYCODE, INPUT, UNIT, row_number() OVER w AS n, sum(INPUT) OVER w AS fund
             FROM fund2 WINDOW w AS (ORDER BY {KEY})),
       g AS (SELECT *, CASE WHEN PYCODE = '***' AND fund > 0 AND fund - INPUT > 0
                            THEN ln(fund / (fund - INPUT)) ELSE 0 END AS lg FROM k),
       p AS (SELECT *, exp(sum(lg) OVER (ORDER BY n)) AS running FROM g)
  SELECT id, round(fund, 2) AS fund,
         CASE WHEN PYCODE = '***' THEN round(running, 4) ELSE round(running, 3) END AS price,
         CASE WHEN PYCODE = '***' THEN UNIT ELSE round(INPUT / round(running, 3), 2) END AS unit,
         CASE WHEN PYCODE = '***' THEN round((exp(lg) - 1) * 100, 2) ELSE 0 END AS inc
  FROM p) AS c
WHERE fund2.rowid = c.id;"""

# Every open investment valued at the last unit price.
REVALUE = f"""
UPDATE fund2 SET L_PRICE = (SELECT PRICE FROM fund2 WHERE rowid = {LAST_ROW}),
                 DMONEY = round(UNIT * (SELECT PRICE FROM fund2 WHERE rowid = {LAST_ROW}), 2)
WHERE CZXH <= 0 AND PYCODE <> '***' AND INPUT > 0;"""
VALUE_FLOOR = REVALUE + f"""
SELECT DT, PYCODE, NAME, XABC, INPUT, UNIT, PRICE, L_PRICE, DMONEY FROM fund2
WHERE CZXH = 0 AND PYCODE <> '***' ORDER BY {KEY};"""
INVESTORS_FLOOR = REVALUE + """
SELECT PYCODE, max(NAME), sum(INPUT), sum(UNIT), sum(DMONEY) FROM fund2
WHERE CZXH = 0 AND PYCODE <> '***' GROUP BY PYCODE ORDER BY PYCODE;"""

# Investments closed oldest first while the investor's withdrawals of the type cover them.
SETTLE_FLOOR = f"""
UPDATE fund2 SET CZXH = 1 FROM (
  WITH inv AS (SELECT rowid AS id, PYCODE, XABC,
                      sum(INPUT) OVER (PARTITION BY PYCODE, XABC ORDER BY {KEY}) AS upto
               FROM fund2 WHERE CZXH <= 0 AND INPUT > 0 AND {INVESTOR}),
       wd AS (SELECT PYCODE, XABC, -sum(INPUT) AS taken FROM fund2
              WHERE CZXH <= 0 AND INPUT < 0 AND {INVESTOR} GROUP BY PYCODE, XABC)
  SELECT id FROM inv JOIN wd USING (PYCODE, XABC) WHERE upto <= taken) AS s
WHERE fund2.rowid = s.id;
UPDATE fund2 SET CZXH = 1 WHERE CZXH <= 0 AND INPUT < 0 AND {INVESTOR};"""


def sql(db, text):
    subprocess.run(["sqlite3", db, text], check=True, stdout=subprocess.DEVNULL)


def move_first_payment(db, round_number):
    """Up by a million in odd rounds, back in even ones: far above what the running total
    absorbs, so every later row gets a new total, price or units."""
    step = 1234567.89 if round_number % 2 else -1234567.89
    sql(db, f"UPDATE fund2 SET INPUT = INPUT + {step} WHERE rowid = {FIRST_PAYMENT}")


def move_last_price(db, round_number):
    """The change counter is raised with the move, as the program raises it for its own
    writes: the valuation sees a change and runs."""
    sql(db, f"UPDATE fund2 SET PRICE = round(PRICE * {1.01 + 0.01 * (round_number % 7)}, 4) WHERE rowid = {LAST_ROW};"
        "UPDATE change_count SET n = n + 1")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, required=True)
    parser.add_argument("--dir", required=True, help="folder prepared by fund_compare.sh")
    parser.add_argument("--cli", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--investor", required=True, help="the investor of the statement")
    parser.add_argument("--goals", default="", help="comma-separated goals to time (default: every goal)")
    args = parser.parse_args()

    home = os.path.join(args.dir, "inst")
    db = os.path.join(home, "user", "account.db")
    floor = os.path.join(args.dir, "floor.db")
    # Settling runs in its own copy of the installation, given back its unsettled file each time.
    unsettled = os.path.join(args.dir, "unsettled.db")
    settle_home = os.path.join(args.dir, "settle")
    settle_db = os.path.join(settle_home, "user", "account.db")

    def cli_in(folder):
        return [args.cli, "--home", folder, "--account", "我的帐户", "--today", TODAY, "--yes"]
    cli = cli_in(home)

    def recalc(r):
        move_first_payment(db, r)
        return {("recalc", "durafin-cli fund recalc"): timed(cli + ["fund", "recalc"])}

    def recalc_floor(r):
        move_first_payment(floor, r)
        return {("recalc", "sqlite3 window functions"): timed(["sqlite3", floor, RECALC_FLOOR])}

    def valued(goal, args_, floor_sql):
        def cli_run(r):
            move_last_price(db, r)
            return {(goal, "durafin-cli fund " + " ".join(args_[:2])): timed(cli + ["fund"] + args_)}

        def floor_run(r):
            move_last_price(floor, r)
            return {(goal, "sqlite3 floor"): timed(["sqlite3", floor, floor_sql])}

        def unchanged_run(r):
            return {(goal + ", nothing changed", "durafin-cli fund " + " ".join(args_[:2])): timed(cli + ["fund"] + args_)}
        return [cli_run, floor_run, unchanged_run]

    statement_floor = REVALUE + f"""
SELECT DT, PYCODE, NAME, XABC, INPUT, UNIT, PRICE, L_PRICE, DMONEY FROM fund2
WHERE trim(PYCODE) = '{args.investor}' ORDER BY {KEY};"""

    settle_floor_db = os.path.join(args.dir, "settle-floor.db")

    def settle(r):
        shutil.copy(unsettled, settle_db)
        return {("settle", "durafin-cli fund settle"): timed(cli_in(settle_home) + ["fund", "settle"])}

    def settle_floor(r):
        shutil.copy(unsettled, settle_floor_db)
        return {("settle", "sqlite3 floor"): timed(["sqlite3", settle_floor_db, SETTLE_FLOOR])}

    goals = {"recalc": [recalc, recalc_floor], "settle": [settle, settle_floor],
             "value": valued("value", ["value"], VALUE_FLOOR),
             "investors": valued("investors", ["investors"], INVESTORS_FLOOR),
             "statement": valued("statement", ["report", "statement", "--investor", args.investor], statement_floor)}
    chosen = args.goals.split(",") if args.goals else list(goals)
    programs = [program for goal in chosen for program in goals[goal]]

    runs = {}
    for r in range(args.rounds):
        shift = r % len(programs)
        for program in programs[shift:] + programs[:shift]:
            for name, result in program(r + 1).items():
                runs.setdefault(name, []).append(result)

    load = open("/proc/loadavg").read().split()[:3]
    rows = []
    for (goal, contender), results in runs.items():
        walls = [w for w, _ in results]
        rows.append({"goal": goal, "contender": contender, "rows": args.rows, "rounds": len(results),
                     "median_s": round(statistics.median(walls), 3), "min_s": round(min(walls), 3),
                     "max_s": round(max(walls), 3), "peak_mb": round(max(m for _, m in results), 1),
                     "load": " ".join(load)})
    floors = {row["goal"]: row["median_s"] for row in rows if row["contender"].startswith("sqlite3")}
    for row in rows:
        if row["contender"].startswith("sqlite3"):
            continue
        row["x_floor"] = round(row["median_s"] / floors[row["goal"].split(",")[0]], 2)
        met = row["x_floor"] <= 1.5 and (row["goal"] != "recalc" or row["peak_mb"] < 60)
        row["goal_met"] = "met" if met else "not met"
    rows.sort(key=lambda row: (row["goal"], row["contender"].startswith("sqlite3")))
    for row in rows:
        print(json.dumps(row, ensure_ascii=False))

    print(f"\nfund ledger of {args.rows:,} rows, {args.rounds} rounds, load average {' '.join(load)}:")
    print(f"  {'goal':28} {'contender':36} {'median s':>9} {'min-max s':>13} {'peak MB':>8} {'x floor':>8}  goal")
    for row in rows:
        print(f"  {row['goal']:28} {row['contender']:36} {row['median_s']:9.3f} "
              f"{row['min_s']:6.3f}-{row['max_s']:<6.3f} {row['peak_mb']:8.1f} {row.get('x_floor', ''):>8}  "
              f"{row.get('goal_met', 'floor')}")


if __name__ == "__main__":
    main()
