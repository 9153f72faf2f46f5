#!/usr/bin/env python3
"""Writes one book of open positions twice: as holdings rows for Durafin's recalculation
benchmark (positions.csv, read by `recalc_bench --book=...`) and as a plain-text journal
that hledger and ledger value at market prices (book.journal).

The book: three brokers with two fund accounts each, 2,000 securities (nine in ten stocks,
the rest bonds) with one market price each, lots bought at their own prices over 2025, and
the cash each account has left after buying them. In the journal every lot is a purchase
"quantity @ cost price" paid from the account's cash, and a P directive gives each
security's market price, so `bal -V` values the same positions Durafin values.
Lots are small enough that the book's total stays below 2**31 at 100,000 rows: the
recalculation rounds its discounted total into a 32-bit integer.
"""
import argparse
import datetime
import os
import random

BROKERS = ["01", "02", "03"]
ACCOUNTS = ["1001", "2001"]
SECURITIES = 2000
CASH_LEFT = 1_000_000
PRICE_DATE = "2026-12-13"


def securities(rng):
    out = []
    for i in range(SECURITIES):
        if i % 10 == 9:
            code, lx, price = str(110000 + i), "b", 100.0
        else:
            code, lx, price = str(600000 + i), "a", float(5 + i % 50)
        market = round(price * rng.uniform(0.8, 1.3), 2)
        out.append((code, lx, price, market))
    return out


def lots(rng, n, secs):
    first = datetime.date(2025, 1, 1)
    out = []
    for _ in range(n):
        code, lx, price, market = secs[rng.randrange(SECURITIES)]
        qty = 10 * rng.randint(1, 10) if lx == "b" else 100 * rng.randint(1, 5)
        cost = round(price * rng.uniform(0.9, 1.1), 2)
        day = first + datetime.timedelta(days=rng.randrange(365))
        out.append((day, rng.choice(BROKERS), rng.choice(ACCOUNTS), code, lx, qty, cost, market))
    out.sort(key=lambda lot: lot[0])
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, required=True, help="open rows, the six cash rows included")
    parser.add_argument("--out", required=True, help="folder for positions.csv and book.journal")
    parser.add_argument("--seed", type=int, default=20261213)
    args = parser.parse_args()
    if args.rows < 7:
        parser.error("--rows must be at least 7 (six cash rows and a position)")

    rng = random.Random(args.seed)
    secs = securities(rng)
    book = lots(rng, args.rows - len(BROKERS) * len(ACCOUNTS), secs)
    spent = {}
    for _, qsdm, zjzh, _, _, qty, cost, _ in book:
        spent[(qsdm, zjzh)] = spent.get((qsdm, zjzh), 0) + qty * cost

    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "positions.csv"), "w", encoding="utf-8") as csv:
        csv.write("qsdm,zjzh,code,name,lx,amt,price1,price2,date1\n")
        for qsdm in BROKERS:
            for zjzh in ACCOUNTS:
                csv.write(f"{qsdm},{zjzh},xj,现金,xj,{CASH_LEFT},1,1,\n")
        for day, qsdm, zjzh, code, lx, qty, cost, market in book:
            csv.write(f"{qsdm},{zjzh},{code},{code},{lx},{qty},{cost},{market},{day.isoformat()}\n")

    with open(os.path.join(args.out, "book.journal"), "w", encoding="utf-8") as j:
        for code, _, _, market in secs:
            j.write(f'P {PRICE_DATE} "S{code}" {market:.2f} CNY\n')
        j.write("\n")
        for qsdm in BROKERS:
            for zjzh in ACCOUNTS:
                opening = round(spent.get((qsdm, zjzh), 0) + CASH_LEFT, 2)
                j.write(f"2024-12-31 opening {qsdm} {zjzh}\n")
                j.write(f"    assets:{qsdm}:{zjzh}:cash    {opening:.2f} CNY\n")
                j.write("    equity:opening\n\n")
        for number, (day, qsdm, zjzh, code, _, qty, cost, _) in enumerate(book, 1):
            j.write(f"{day.isoformat()} lot {number}\n")
            j.write(f'    assets:{qsdm}:{zjzh}:S{code}    {qty} "S{code}" @ {cost:.2f} CNY\n')
            j.write(f"    assets:{qsdm}:{zjzh}:cash\n\n")


if __name__ == "__main__":
    main()
