#!/usr/bin/env python3
"""Fills the fund ledger (table fund2) of an installation's account with generated rows.

The ledger starts with the manager row (price 1, the first serial) and then, each working
day, a market row (the account's gain or loss of the day) followed by a few investors'
payments and, now and then, a withdrawal (a negative payment, not yet settled, of less
than the investor paid in on earlier days). Dates ascend and end at --end; the payments are numbered as the program numbers them. Totals,
unit prices and units are left empty, so one `durafin-cli fund recalc` computes them all.

The rows already in the ledger are removed first. The same seed gives the same ledger.

Usage: python3 bench/make_fund_ledger.py --rows N --db PATH/TO/account.db [--seed S]
                                         [--end YYYY-MM-DD] [--investors K]
"""
import argparse
import datetime
import math
import random
import sqlite3

COLUMNS = ("DT", "ZJZH", "PYCODE", "NAME", "INPUT", "XABC", "UNIT", "INC", "PRICE", "FUND", "PER", "L_PRICE",
           "DMONEY", "SZ", "SHZ", "NOTE", "B1", "CZXH", "Num", "QSDM")

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平"


def investors(count):
    """Pinyin-like codes and two-character names, the same for a given count."""
    out = []
    for i in range(count):
        name = SURNAMES[i % len(SURNAMES)] + GIVEN[(i // len(SURNAMES)) % len(GIVEN)]
        out.append(("tz%03d" % i, name))
    return out


def working_days(end, count):
    """The last `count` weekdays up to `end`, ascending."""
    days = []
    d = end
    while len(days) < count:
        if d.weekday() < 5:
            days.append(d)
        d -= datetime.timedelta(days=1)
    return days[::-1]


def rows(n, seed, end, investor_count):
    rnd = random.Random(seed)
    people = investors(investor_count)
    # Enough payments a day that the ledger spans at most about thirty years.
    per_day = max(3, math.ceil((n - 1) / 7800) - 1)
    day_count = max(1, math.ceil((n - 1) / (per_day + 1)))
    days = working_days(end, day_count)
    sz, shz = 3000.0, 1300.0
    first = days[0] - datetime.timedelta(days=1)
    yield (first.isoformat(), "", "@@@", "管理人", 0.0, "y", 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, sz, shz, "", "", 0,
           1, "")
    made, num, fund = 1, 1, 0.0
    paid = {}
    for day in days:
        if made >= n:
            break
        sz = max(500.0, round(sz * (1 + rnd.gauss(0, 0.012)), 2))
        shz = max(200.0, round(shz * (1 + rnd.gauss(0, 0.014)), 2))
        # The day's gain or loss, a fraction of the money the fund holds.
        gain = round(fund * rnd.gauss(0.0003, 0.011), 2) if fund > 0 else 0.0
        fund += gain
        yield (day.isoformat(), "", "***", "市场", gain, "", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, sz, shz, "", "", 0,
               0, "")
        made += 1
        # The day's payments in the ledger's key order (code, then serial), numbered in it.
        payments = []
        before = dict(paid)
        for _ in range(min(per_day, n - made)):
            code, name = people[rnd.randrange(len(people))]
            # A withdrawal takes back part of what the investor paid in before that day.
            if before.get(code, 0) > 4000 and rnd.random() < 0.15:
                amount = -round(rnd.uniform(1000, min(before[code] * 0.5, 500000)), 2)
            else:
                amount = round(rnd.choice((1000, 5000, 10000, 20000, 50000, 100000)) * rnd.uniform(0.5, 3), 2)
            fund += amount
            paid[code] = paid.get(code, 0) + amount
            payments.append((code, name, amount))
        for code, name, amount in sorted(payments, key=lambda p: p[0]):
            num += 1
            yield (day.isoformat(), "", code, name, amount, "y", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, sz, shz, "", "",
                   0, num, "")
            made += 1

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, required=True, help="rows of the ledger, the manager row included")
    parser.add_argument("--db", required=True, help="the account's file (user/account.db of an installation)")
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--end", default="2026-12-11", help="date of the last day's rows")
    parser.add_argument("--investors", type=int, default=300)
    args = parser.parse_args()
    if args.rows < 1:
        parser.error("--rows must be at least 1")
    end = datetime.date.fromisoformat(args.end)
    con = sqlite3.connect(args.db)
    with con:
        con.execute("DELETE FROM fund2")
        marks = ", ".join("?" * len(COLUMNS))
        names = ", ".join('"%s"' % c for c in COLUMNS)
        con.executemany("INSERT INTO fund2 (%s) VALUES (%s)" % (names, marks),
                        rows(args.rows, args.seed, end, args.investors))
    con.close()


if __name__ == "__main__":
    main()
