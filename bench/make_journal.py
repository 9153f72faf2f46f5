#!/usr/bin/env python3
"""Writes one book twice: as holdings rows for Durafin (positions.csv, loaded into the
holdings table by ledger_compare.sh) and as a plain-text journal that hledger and ledger
value at market prices (book.journal).

Two kinds of book:
  open    every row an open lot: 2,000 securities (nine in ten stocks, the rest bonds),
          lots bought at their own prices over 2025 at three brokers with two fund
          accounts each, and the cash each account has left. The hard case: every row is
          valued.
  trades  the same accounts trading 200 securities: buys, and sales matched first in,
          first out against the account's lots, so that most lots end closed (a closed row
          per lot or part of a lot sold) and a few percent stay open.
In the journal every purchase is "quantity @ cost price" paid from the account's cash,
every sale "-quantity @ sale price" paid into it, and a P directive gives each security's
market price on the price date, so `bal -V` values the same positions Durafin values.
Lots are small enough that the book's total stays below 2**31 at 100,000 rows: the
recalculation rounds its discounted total into a 32-bit integer.
"""
import argparse
import collections
import datetime
import os
import random

BROKERS = ["gtja", "htsc", "zxzq"]  # brokers of the shipped broker table
ACCOUNTS = ["1001", "2001"]
CASH_LEFT = 1_000_000
PRICE_DATE = "2026-12-13"
FIRST_DAY = datetime.date(2025, 1, 1)


def securities(rng, count):
    out = []
    for i in range(count):
        if i % 10 == 9:
            code, lx, price = str(110000 + i), "b", 100.0
        else:
            code, lx, price = str(600000 + i), "a", float(5 + i % 50)
        market = round(price * rng.uniform(0.8, 1.3), 2)
        out.append((code, lx, price, market))
    return out


def quantity(rng, lx):
    return 10 * rng.randint(1, 10) if lx == "b" else 100 * rng.randint(1, 5)


def open_book(rng, lots, secs):
    """Open lots only: (day, qsdm, zjzh, security, qty, cost) each."""
    out = []
    for _ in range(lots):
        sec = secs[rng.randrange(len(secs))]
        day = FIRST_DAY + datetime.timedelta(days=rng.randrange(365))
        out.append((day, rng.choice(BROKERS), rng.choice(ACCOUNTS), sec, quantity(rng, sec[1]),
                    round(sec[2] * rng.uniform(0.9, 1.1), 2)))
    out.sort(key=lambda lot: lot[0])
    return out, [], out


def trade_book(rng, trades, secs):
    """Buys and first-in-first-out sales. Gives the trades in date order as
    (day, qsdm, zjzh, security, signed qty, price), the closed parts of lots as
    (lot, qty sold, sale day, sale price), and the lots still open with their remaining qty."""
    held = collections.defaultdict(collections.deque)  # (qsdm, zjzh, code) -> open lots
    done, closed = [], []
    for t in range(trades):
        day = FIRST_DAY + datetime.timedelta(days=t * 700 // trades)
        qsdm, zjzh = rng.choice(BROKERS), rng.choice(ACCOUNTS)
        sec = secs[rng.randrange(len(secs))]
        lots = held[(qsdm, zjzh, sec[0])]
        price = round(sec[2] * rng.uniform(0.9, 1.1), 2)
        owned = sum(lot[4] for lot in lots)
        if owned and rng.random() < 0.5:
            qty = owned if rng.random() < 0.8 else min(owned, quantity(rng, sec[1]))
            done.append((day, qsdm, zjzh, sec, -qty, price))
            while qty:
                lot = lots[0]
                part = min(qty, lot[4])
                closed.append((lot, part, day, price))
                qty -= part
                if part == lot[4]:
                    lots.popleft()
                else:
                    lots[0] = lot[:4] + (lot[4] - part,) + lot[5:]
        else:
            qty = quantity(rng, sec[1])
            done.append((day, qsdm, zjzh, sec, qty, price))
            lots.append((day, qsdm, zjzh, sec, qty, price))
    still_open = sorted((lot for lots in held.values() for lot in lots), key=lambda lot: lot[0])
    return done, closed, still_open


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, required=True,
                        help="open book: open rows, the six cash rows included; trade book: trades")
    parser.add_argument("--kind", choices=["open", "trades"], default="open")
    parser.add_argument("--out", required=True, help="folder for positions.csv and book.journal")
    parser.add_argument("--seed", type=int, default=20261213)
    args = parser.parse_args()
    cash_rows = len(BROKERS) * len(ACCOUNTS)
    if args.rows <= cash_rows:
        parser.error(f"--rows must be more than {cash_rows}")

    rng = random.Random(args.seed)
    if args.kind == "open":
        secs = securities(rng, 2000)
        trades, closed, still_open = open_book(rng, args.rows - cash_rows, secs)
    else:
        secs = securities(rng, 200)
        trades, closed, still_open = trade_book(rng, args.rows, secs)
    spent = collections.Counter()
    for _, qsdm, zjzh, _, qty, price in trades:
        spent[(qsdm, zjzh)] += qty * price

    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "positions.csv"), "w", encoding="utf-8") as csv:
        csv.write("wth,qsdm,zjzh,code,name,lx,amt,price1,price2,date1,date2\n")
        for qsdm in BROKERS:
            for zjzh in ACCOUNTS:
                csv.write(f",{qsdm},{zjzh},xj,现金,xj,{CASH_LEFT},1,1,,\n")
        for (day, qsdm, zjzh, (code, lx, _, _), _, cost), qty, sold, price in closed:
            mark = "P" + sold.strftime("%Y%m%d") + "15"
            csv.write(f"{mark},{qsdm},{zjzh},{code},{code},{lx},{qty},{cost},{price},{day.isoformat()},{sold.isoformat()}\n")
        for day, qsdm, zjzh, (code, lx, _, market), qty, cost in still_open:
            csv.write(f",{qsdm},{zjzh},{code},{code},{lx},{qty},{cost},{market},{day.isoformat()},\n")

    with open(os.path.join(args.out, "book.journal"), "w", encoding="utf-8") as j:
        for code, _, _, market in secs:
            j.write(f'P {PRICE_DATE} "S{code}" {market:.2f} CNY\n')
        j.write("\n")
        for qsdm in BROKERS:
            for zjzh in ACCOUNTS:
                opening = round(spent[(qsdm, zjzh)] + CASH_LEFT, 2)
                j.write(f"2024-12-31 opening {qsdm} {zjzh}\n")
                j.write(f"    assets:{qsdm}:{zjzh}:cash    {opening:.2f} CNY\n")
                j.write("    equity:opening\n\n")
        for number, (day, qsdm, zjzh, (code, _, _, _), qty, price) in enumerate(trades, 1):
            j.write(f"{day.isoformat()} trade {number}\n")
            j.write(f'    assets:{qsdm}:{zjzh}:S{code}    {qty} "S{code}" @ {price:.2f} CNY\n')
            j.write(f"    assets:{qsdm}:{zjzh}:cash\n\n")
    print(f"{args.kind} book: {len(trades)} trades, {len(still_open)} lots open, {len(closed)} closed rows")


if __name__ == "__main__":
    main()
