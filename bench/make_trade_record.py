#!/usr/bin/env python3
"""Writes a broker's trade record of N rows for the demo book's account zszq 32150088, as a
desktop trading client exports it: GBK text, tab-separated, CRLF, every text cell ="...".
A bank transfer first, then buys and sales of twenty Shanghai shares over the days, each
with the broker's fees, a contract and a trade number, and the running cash and share
balances (the demo account starts with 163,982.00 and none of these shares).

usage: make_trade_record.py N FILE [--no-balances]
"""
import random
import sys

HEADER = ["成交日期", "业务名称", "证券代码", "证券名称", "成交价格", "成交数量", "成交金额", "佣金", "印花税",
          "过户费", "发生金额", "资金余额", "股份余额", "合同编号", "成交编号", "股东代码"]
CODES = [f"60{n:04d}" for n in range(1000, 1020)]


def cents(x):
    return round(x + 1e-9, 2)


def main():
    n, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(7)
    cash = 163982.00 + 2_000_000_000.00
    held = {c: 0 for c in CODES}
    rows = [["20250102", "银行转证券", "", "", "", "", "", "", "", "", "2000000000.00", f"{cash:.2f}", "", "", "", ""]]
    day, k = 0, 0
    while len(rows) < n:
        if k % 400 == 0:
            day += 1
        k += 1
        date = f"2025{1 + (day // 28) % 12:02d}{1 + day % 28:02d}" if day < 336 else f"2026{1 + (day // 28) % 12:02d}{1 + day % 28:02d}"
        code = rng.choice(CODES)
        price = round(rng.uniform(5, 60), 2)
        selling = held[code] >= 100 and rng.random() < 0.45
        qty = (rng.randint(1, held[code] // 100) * 100) if selling else rng.randint(1, 20) * 100
        gross = cents(qty * price)
        commission = max(5.00, cents(gross * 0.00025))
        stamp = cents(gross * 0.0005) if selling else 0.0
        transfer = cents(gross * 0.00001)
        net = cents(gross - commission - stamp - transfer) if selling else cents(-(gross + commission + transfer))
        cash = cents(cash + net)
        held[code] += -qty if selling else qty
        number = 10_000_000 + len(rows)
        rows.append([date, "证券卖出" if selling else "证券买入", code, f"股票{code[-2:]}", f"{price:.3f}", str(qty),
                     f"{gross:.2f}", f"{commission:.2f}", f"{stamp:.2f}", f"{transfer:.2f}", f"{net:.2f}",
                     f"{cash:.2f}", str(held[code]), str(number), str(number), "A205517768"])
    numeric = set(range(4, 13))
    lines = ["\t".join(f'="{c}"' for c in HEADER) + "\t"]
    for r in rows:
        lines.append("\t".join(c if i in numeric and c != "" else f'="{c}"' for i, c in enumerate(r)) + "\t")
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))


if __name__ == "__main__":
    main()
