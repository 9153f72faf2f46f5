#!/usr/bin/env python3
"""Writes the computed files of the demo book: data/demo/tr2.csv, data/demo/fund2.csv and
data/reference/code_n_p.csv.

The holdings and the fund ledger are derived here from a short list of trades, prices and
payments with the program's own rules, so that every value column agrees with the
others (holdings recalculation, close-out, the unit ledger's up_calc and fillnum, the
valuation out_money and calc, the withdrawal split). The other demo files (addr, sph,
groups, devision, zh_bi) are written by hand.

Run it from anywhere: python3 data/demo/make_demo.py
"""

import csv
import datetime as dt
import os
import struct
from decimal import Decimal as D, ROUND_HALF_EVEN

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)

BOOK_DATE = "2026-12-11"  # the day of the demo book: last price date and last ledger row

# ---------------------------------------------------------------- reference values used here
# Security types (must agree with data/reference/lx.csv): name, discount, commission,
# stamp duty, margin.
LX = {
    "a": ("A股", D("0.8"), D("0.0015"), D("0.001"), D("1")),
    "b": ("B股", D("0.7"), D("0.002"), D("0.001"), D("1")),
    "j": ("基金", D("0.85"), D("0.001"), D("0"), D("1")),
    "g": ("国债", D("0.95"), D("0.0002"), D("0"), D("1")),
    "if": ("期指", D("0.8"), D("0.0001"), D("0"), D("0.12")),
    "xj": ("现金", D("1"), D("0"), D("0"), D("1")),
}
BROKERS = {"gtja": "国泰", "zszq": "招商", "yaqh": "永安"}
RATES = {"rmb": D("1"), "hkd": D("0.91")}  # data/account/bi.csv
ACCOUNT_CURRENCY = {  # zh_bi.csv
    ("gtja", "10086551"): "rmb",
    ("zszq", "32150088"): "rmb",
    ("zszq", "32150089"): "hkd",
    ("yaqh", "80012345"): "rmb",
}
# Names and prices on the book date (code_n_p.csv; allstocks.csv carries the same prices).
SECURITIES = {
    "600036": ("招商银行", D("41.85")),
    "600519": ("贵州茅台", D("1486.5")),
    "000858": ("五粮液", D("121.3")),
    "019740": ("24国债09", D("102.08")),
    "300750": ("宁德时代", D("268.4")),
    "000333": ("美的集团", D("76.88")),
    "510300": ("300ETF", D("4.215")),
    "200869": ("张裕B", D("12.74")),
    "601318": ("中国平安", D("53.12")),
    "600887": ("伊利股份", D("28.66")),
    "IF2612": ("期指2612", D("3886.4")),
    "IF2509": ("期指2509", D("4466")),
}
INDICES = {"399001": ("深证成指", D("14702")), "699001": ("上证指数", D("4251"))}

# ---------------------------------------------------------------- the holdings (tr2)
SH = {"gtja": "A128856301", "zszq": "A205517768"}  # Shanghai shareholder codes
SZ = {"gtja": "0098127745", "zszq": "0167723019"}  # Shenzhen shareholder codes
GDDM_B = "2012098834"  # Shenzhen B-share account at zszq
GDDM_F = "0801234567"  # futures trading code at yaqh


def gddm(qsdm, code):
    if qsdm == "yaqh":
        return GDDM_F
    if code.startswith("200"):
        return GDDM_B
    return SH[qsdm] if code[0] in "56" or code.startswith("01") else SZ[qsdm]


# Open lots: broker, fund account, code, type, long/short, quantity, buying price, buying
# date, buy order number (CJ_DH), note. PRICE2 is the book-date price of SECURITIES.
OPEN = [
    # 600036: bought 3000 at 37.00; the dividend of sph.csv (20.03 per 10, tax 10 %) took
    # 0.9 x 2.003 = 1.8027 off the cost price.
    ("gtja", "10086551", "600036", "a", 1, 3000, D("35.1973"), "2025-01-20", "25012009462", "派20.03"),
    ("gtja", "10086551", "600519", "a", 1, 100, D("1420"), "2025-03-12", "25031210051", ""),
    ("gtja", "10086551", "000858", "a", 1, 800, D("138.6"), "2025-09-05", "25090514121", ""),
    ("gtja", "10086551", "019740", "g", 1, 1000, D("101.25"), "2025-04-08", "25040809531", ""),
    # 300750: bought 300 at 318.00; the bonus issue of sph.csv (5 per 10) made it 450 at 212.
    ("zszq", "32150088", "300750", "a", 1, 450, D("212"), "2025-06-18", "25061810311", "送5"),
    ("zszq", "32150088", "000333", "a", 1, 1500, D("71.5"), "2026-02-10", "26021013421", ""),
    ("zszq", "32150088", "510300", "j", 1, 20000, D("3.962"), "2025-11-03", "25110310221", ""),
    ("zszq", "32150089", "200869", "b", 1, 5000, D("11.36"), "2025-04-22", "25042211021", ""),
    ("yaqh", "80012345", "IF2612", "if", -1, 300, D("3950"), "2026-11-16", "26111609321", "套保"),
]
# Cash balances of the four fund accounts (whole yuan, in the account's currency).
CASH = {
    ("gtja", "10086551"): D("113503"),
    ("zszq", "32150088"): D("163982"),
    ("zszq", "32150089"): D("12460"),
    ("yaqh", "80012345"): D("58760"),
}
# The pending buy: 2000 601318 at 52.80 entered on the book date at 09:31 (counter 1).
PENDING = ("zszq", "32150088", "601318", "a", 1, 2000, D("52.8"), BOOK_DATE, "26121109311")
# Closed lots: broker, account, code, type, long/short, quantity, buying price, buying date,
# buy order, closing price, closing date, sell order number ("mmddhhnnss").
CLOSED = [
    ("gtja", "10086551", "601318", "a", 1, 2000, D("48.3"), "2025-02-18", "25021810071",
     D("57.6"), "2025-10-15", "1015103522"),
    ("zszq", "32150088", "600887", "a", 1, 3000, D("29.1"), "2025-02-11", "25021113551",
     D("27.35"), "2025-07-03", "0703141208"),
    ("yaqh", "80012345", "IF2509", "if", 1, 300, D("4020"), "2025-08-04", "25080409361",
     D("4466"), "2025-09-12", "0912145901"),
]

TR2_FIELDS = ["WTH", "QSDM", "QS", "GDDM", "ZJZH", "CODE", "NAME", "AMT", "PRICE1", "DATE1", "PRICE2",
              "DATE2", "COST1", "COST2", "INCOME", "INC", "PER", "NOTE", "SXF", "YHS", "CJ_DH", "ZK_RATE",
              "LXM", "BS", "BIRATE", "LX"]


def rnd(x, places=0):
    q = D(1).scaleb(-places)
    return x.quantize(q, rounding=ROUND_HALF_EVEN)


def num(x):
    """General format of a value: no exponent, no trailing zeros."""
    if isinstance(x, float):
        x = D(repr(float("%.15g" % x)))
    s = format(x.normalize(), "f")
    return "0" if s in ("-0", "0") else s


def birate(qsdm, zjzh):
    return RATES[ACCOUNT_CURRENCY[(qsdm, zjzh)]]


def position(qsdm, zjzh, code, lx, bs, amt, p1, date1, p2, date2, wth, cj_dh, note=""):
    """A security row with the values of the holdings recalculation ."""
    name, zk, c, s, m = LX[lx]
    cost1 = amt * p1 * m
    cost2 = rnd(cost1 + bs * amt * (p2 - p1))
    sxf = abs(cost1) * c
    yhs = abs(cost1) * s
    income = cost2 - cost1 - sxf - yhs
    return {
        "WTH": wth, "QSDM": qsdm, "QS": BROKERS[qsdm], "GDDM": gddm(qsdm, code), "ZJZH": zjzh, "CODE": code,
        "NAME": SECURITIES[code][0], "AMT": D(amt), "PRICE1": p1, "DATE1": date1, "PRICE2": p2, "DATE2": date2,
        "COST1": cost1, "COST2": cost2, "INCOME": income, "INC": rnd(income * 100 / cost1, 4), "PER": D(0),
        "NOTE": note, "SXF": sxf, "YHS": yhs, "CJ_DH": cj_dh, "ZK_RATE": zk, "LXM": name, "BS": bs,
        "BIRATE": birate(qsdm, zjzh), "LX": lx,
    }


def cash(qsdm, zjzh, amount, wth="", cj_dh="", date=""):
    return {
        "WTH": wth, "QSDM": qsdm, "QS": BROKERS[qsdm], "GDDM": "xj", "ZJZH": zjzh, "CODE": "xj", "NAME": "现金",
        "AMT": amount, "PRICE1": D(1), "DATE1": date, "PRICE2": D(1), "DATE2": date, "COST1": amount,
        "COST2": amount, "INCOME": D(0), "INC": D(0), "PER": D(0), "NOTE": "", "SXF": D(0), "YHS": D(0),
        "CJ_DH": cj_dh, "ZK_RATE": D(1), "LXM": "现金", "BS": 1, "BIRATE": birate(qsdm, zjzh), "LX": "xj",
    }


def closing_mark(date):
    return "P" + date.replace("-", "") + "00"


def build_tr2():
    rows = []
    accounts = list(CASH)
    for acc in accounts:
        rows.append(cash(acc[0], acc[1], CASH[acc]))
        for o in OPEN:
            if (o[0], o[1]) == acc:
                qsdm, zjzh, code, lx, bs, amt, p1, date1, order, note = o
                rows.append(position(qsdm, zjzh, code, lx, bs, amt, p1, date1, SECURITIES[code][1], BOOK_DATE,
                                     "", order, note))
        if PENDING[:2] == acc:
            qsdm, zjzh, code, lx, bs, amt, price, date, wth = PENDING
            rows.append(position(qsdm, zjzh, code, lx, bs, amt, price, date, price, date, wth, ""))
            m = LX[lx][4]
            rows.append(cash(qsdm, zjzh, -(amt * price * m), wth, "冻结资金", date))
    # Totals over the open rows (every row that is not closed), weighted by the currency ratio.
    cost = market = discount = D(0)
    for r in rows:
        b = birate(r["QSDM"], r["ZJZH"])
        cost += r["COST1"] * b
        market += r["COST2"] * b
        discount += (r["ZK_RATE"] * r["COST2"] if r["COST2"] > 0 else r["COST2"]) * b
    for r in rows:
        b = r["BIRATE"]
        r["PER"] = rnd(r["COST2"] * 10000 * b / market) / 100
    zzc = {
        "WTH": "###", "QSDM": "zzc", "QS": "市价总", "GDDM": "", "ZJZH": "", "CODE": "zzc", "NAME": "市价总值",
        "AMT": cost, "PRICE1": D(1), "DATE1": "", "PRICE2": rnd(market / cost, 6), "DATE2": "", "COST1": cost,
        "COST2": market, "INCOME": market - cost, "INC": rnd((market - cost) * 100 / cost, 4), "PER": D(100),
        "NOTE": "", "SXF": D(0), "YHS": D(0), "CJ_DH": "", "ZK_RATE": D(1), "LXM": "市价总", "BS": 1,
        "BIRATE": D(1), "LX": "zzc",
    }
    zzz = dict(zzc)
    zzz.update({"QSDM": "zzz", "QS": "折扣总", "CODE": "zzz", "NAME": "折扣总值", "LXM": "折扣总", "LX": "zzz",
                "PRICE2": rnd(discount / cost, 6), "COST2": rnd(discount), "INCOME": discount - cost,
                "INC": rnd((discount - cost) * 100 / cost, 4), "PER": rnd(rnd(discount) * 10000 / market) / 100})
    # Closed lots: the holding row keeps the values of its last recalculation (at the closing
    # price); the sell order row gets the trade value and negative fees and
    # keeps the gain its recalculation gave it while it was pending.
    closed = []
    for qsdm, zjzh, code, lx, bs, amt, p1, date1, order, p2, date2, sell in CLOSED:
        mark = closing_mark(date2)
        h = position(qsdm, zjzh, code, lx, bs, amt, p1, date1, p2, date2, mark, sell)
        name, zk, c, s, m = LX[lx]
        pending = position(qsdm, zjzh, code, lx, bs, -amt, p2, date2, p2, date2, sell, "")
        v = -amt * p2
        pending.update({"WTH": mark, "CJ_DH": sell, "COST1": v, "COST2": v, "SXF": c * v, "YHS": s * v})
        closed += [h, pending]
    return rows + closed + [zzc, zzz], zzz["COST2"]


def write_csv(path, fields, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(fields)
        for r in rows:
            w.writerow([num(r[k]) if isinstance(r[k], (D, float)) else r[k] for k in fields])


# ---------------------------------------------------------------- the fund ledger (fund2)
def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def round32(x):
    return int(round(x))  # half to even, as the program rounds


def trunc32(x):
    return int(x)


def days(a, b):
    return (dt.date.fromisoformat(a) - dt.date.fromisoformat(b)).days


# Investment types (data/reference/tzlx.csv).
TZLX = {
    "y": {},
    "x": {"C2": True, "E3": 6, "E4": 20},
    "b": {"C5": True, "E9": 3, "E10": 100, "C2": True, "E3": 8, "E4": 30, "C3": True, "E5": 20, "E6": 10,
          "C8": True, "C1": True, "E2": 1.5, "C9": True, "E12": 0.5},
}

# Index levels of the days in the ledger: 深证成指 (SZ) and 上证指数 (SHZ).
LEVELS = {
    "2025-01-02": (10088.12, 3262.56), "2025-01-27": (10156.18, 3250.6),
    "2025-02-28": (10611.24, 3320.9), "2025-03-03": (10602.05, 3316.93), "2025-03-31": (10504.33, 3335.75),
    "2025-04-30": (9899.82, 3279.03), "2025-05-30": (10040.63, 3347.49), "2025-06-03": (10057.17, 3361.98),
    "2025-06-30": (10465.12, 3444.43), "2025-07-31": (11009.77, 3573.21), "2025-08-29": (12696.15, 3857.93),
    "2025-09-30": (13526.51, 3882.78), "2025-10-31": (13378.21, 3954.79), "2025-11-03": (13404.06, 3976.52),
    "2025-11-28": (12984.08, 3888.6), "2025-12-31": (13250.43, 3968.84), "2026-01-30": (13612.2, 4051.37),
    "2026-02-27": (13390.55, 4012.4), "2026-03-31": (13855.71, 4098.26), "2026-04-30": (13502.38, 4043.65),
    "2026-05-29": (14020.96, 4135.12), "2026-06-30": (14390.47, 4187.09), "2026-07-31": (14105.3, 4152.88),
    "2026-08-31": (14655.02, 4236.51), "2026-09-30": (14410.76, 4201.33), "2026-10-30": (14880.14, 4279.65),
    "2026-11-30": (14530.9, 4228.41), BOOK_DATE: (14702.0, 4251.0),
}
# Unit price the market row of each day reaches (the gain is chosen to give it); the last
# one follows from the holdings' discounted total.
TARGETS = {
    "2025-01-27": 0.9862, "2025-02-28": 0.9735, "2025-03-03": 0.9748, "2025-03-31": 1.0123,
    "2025-04-30": 0.9687, "2025-05-30": 1.0034, "2025-06-03": 1.0061, "2025-06-30": 1.0412,
    "2025-07-31": 1.0895, "2025-08-29": 1.1537, "2025-09-30": 1.182, "2025-10-31": 1.1748,
    "2025-11-03": 1.2, "2025-11-28": 1.1653, "2025-12-31": 1.1906, "2026-01-30": 1.2288,
    "2026-02-27": 1.2102, "2026-03-31": 1.2415, "2026-04-30": 1.2179, "2026-05-29": 1.2564,
    "2026-06-30": 1.2803, "2026-07-31": 1.265, "2026-08-31": 1.3021, "2026-09-30": 1.2876,
    "2026-10-30": 1.3158, "2026-11-30": 1.2947,
}
NAMES = {"@@@": "管理人", "zs": "张三", "ls": "李四", "ww": "王五", "***": "市场"}
# Payments: date, investor, money, type, broker, fund account, note.
PAYMENTS = [
    ("2025-01-02", "@@@", 50000, "y", "zszq", "32150088", "管理人跟投"),
    ("2025-01-02", "ls", 250000, "x", "zszq", "32150088", "首次投资"),
    ("2025-01-02", "zs", 400000, "y", "gtja", "10086551", "首次投资"),
    ("2025-03-03", "ww", 150000, "b", "yaqh", "80012345", "首次投资,保底型"),
    ("2025-06-03", "zs", 150000, "y", "gtja", "10086551", "追加投资"),
    ("2025-11-03", "zs", -150000, "y", "gtja", "10086551", "部分撤资"),
]


def row(date, code, money=0, xabc="", qsdm="", zjzh="", note=""):
    sz, shz = LEVELS[date]
    return {"DT": date, "ZJZH": zjzh, "PYCODE": code, "NAME": NAMES[code], "INPUT": money, "XABC": xabc,
            "UNIT": 0.0, "INC": 0.0, "PRICE": 0.0, "FUND": 0.0, "PER": 0.0, "L_PRICE": 0.0, "DMONEY": 0.0,
            "SZ": sz, "SHZ": shz, "NOTE": note, "B1": "" if code == "***" else ("b" if money >= 1 else "s"),
            "CZXH": 0, "Num": 0, "QSDM": qsdm}


def ledger_key(r):
    return (r["DT"], r["PYCODE"], r["Num"], r["CZXH"], r["XABC"], r["B1"])


def up_calc(rows, last_input):
    """The unit ledger's up_calc from the first row; market gains are chosen to reach TARGETS."""
    P, F = f32(rows[0]["PRICE"]), f32(rows[0]["FUND"])
    for r in rows[1:]:
        if r["PYCODE"] == "***":
            if r["DT"] in TARGETS:
                r["INPUT"] = round32(F * TARGETS[r["DT"]] / P - F)
            else:
                r["INPUT"] = last_input(F)
        r["INPUT"] = trunc32(r["INPUT"])
        r["FUND"] = r["INPUT"] + F
        if r["PYCODE"] == "***":
            if F != 0:
                r["INC"] = round32((r["FUND"] / F - 1) * 10000) * 0.01
                r["PRICE"] = round32(r["FUND"] / F * P * 10000) * 0.0001
            else:
                r["PRICE"] = P
        else:
            r["INC"] = 0
            r["PRICE"] = round32(P * 1000) * 0.001
            if not (r["INPUT"] == 0 and r["PYCODE"] != "@@@"):
                if r["INPUT"] > 10000000:
                    r["UNIT"] = float(round32(r["INPUT"] / r["PRICE"]))
                else:
                    r["UNIT"] = round32(r["INPUT"] / r["PRICE"] * 100) * 0.01
            if r["CZXH"] < 1:
                r["CZXH"] = 0
        P, F = f32(r["PRICE"]), f32(r["FUND"])


def fillnum(rows):
    n = rows[0]["Num"] or 1
    for r in rows[1:]:
        if r["PYCODE"] == "***":
            continue
        n += 1
        r["Num"] = n


def over(x, y):
    return f32(x - y) if x > y else 0.0


def out_money(r, a, d):
    """The valuation out_money(a, d) in 32-bit working values."""
    a = f32(a)
    rr = f32(f32(a / r["PRICE"]) - 1)
    v = f32(r["UNIT"] * a)
    t = TZLX[r["XABC"].strip().lower()]
    if r["XABC"].strip().lower() != "y":
        T = f32(over(days(d, "1970-01-01"), days(r["DT"], "1970-01-01")) / 365)
        T2 = 1.0 if t.get("C8") and T < 1 else T
        commission = True
        if t.get("C5"):
            g = f32(t["E9"] * 0.01 * T)
            if rr > g:
                v = f32(r["INPUT"] * (1 + rr))
            else:
                s = f32(g - rr)
                v = f32(r["INPUT"] * ((1 + g) - (1 - t["E10"] * 0.01) * s))
                commission = False
        if commission and t.get("C2"):
            c = f32(t["E4"] * 0.01 * over(rr, f32(t["E3"] * 0.01 * T)))
            if t.get("C3"):
                c = f32(c + t["E6"] * over(rr, f32(t["E5"] * 0.01 * T2)) * 0.01)
                if t.get("C4"):
                    c = f32(c + t["E8"] * over(rr, f32(t["E7"] * 0.01 * T2)) * 0.01)
            v = f32(r["INPUT"] * (1 + rr - c))
        if t.get("C1"):
            v = f32(v - days(d, r["DT"]) * t["E2"] * r["UNIT"] * (r["PRICE"] + a) / 2 * 0.01 / 365)
        if t.get("C9"):
            v = f32(v - r["UNIT"] * a * t["E12"] * 0.01)
    r["L_PRICE"] = round32(a * 1000) * 0.001
    r["DMONEY"] = float(round32(v))


def build_fund2(discounted_total):
    days_with_market = sorted(set(TARGETS) | {BOOK_DATE})
    first = PAYMENTS[0][0]
    # The manager row that opening the fund window makes: the day before the first
    # row, with the index levels of the first row that has them.
    manager = row(first, "@@@", 0, "y", note="建立基金")
    manager.update({"DT": (dt.date.fromisoformat(first) - dt.timedelta(days=1)).isoformat(), "PRICE": 1.0,
                    "Num": 1})
    rows = [manager]
    for d in days_with_market:
        rows.append(row(d, "***"))
    for date, code, money, xabc, qsdm, zjzh, note in PAYMENTS:
        rows.append(row(date, code, money, xabc, qsdm, zjzh, note))
    rows.sort(key=ledger_key)
    fillnum(rows)
    final = lambda F: round32(float(discounted_total) - F)  # noqa: E731 (get_cost3_total)
    up_calc(rows, final)

    # Withdrawal processing of the 2025-11-03 withdrawal: it is valued against
    # zs's first open "y" investment at that day's price and splits it.
    w = next(r for r in rows if r["PYCODE"] == "zs" and r["INPUT"] < 0)
    inv = next(r for r in rows if r["PYCODE"] == "zs" and r["B1"] == "b" and r["CZXH"] == 0)
    pw, dw = f32(w["PRICE"]), w["DT"]
    out_money(inv, pw, dw)
    big_d, need = f32(inv["DMONEY"]), f32(-w["INPUT"])
    assert big_d > need
    e = f32(big_d - need)
    in_w, in_r = f32(inv["INPUT"] * need / big_d), f32(inv["INPUT"] * e / big_d)
    u_w, u_r = f32(inv["UNIT"] * need / big_d), f32(inv["UNIT"] * e / big_d)
    rest = dict(inv)
    inv.update({"INPUT": round32(in_w), "UNIT": round32(u_w * 1000) * 0.001, "CZXH": 1,
                "DMONEY": round32(need * 100) * 0.01})
    rest.update({"CZXH": 0, "INPUT": round32(in_r * 100) * 0.01, "UNIT": round32(u_r * 1000) * 0.001,
                 "DMONEY": round32(e * 100) * 0.01, "PRICE": round32(inv["PRICE"] * 1000) * 0.001, "B1": "b"})
    out_money(rest, pw, dw)
    w.update({"UNIT": -(round32(u_w * 1000) * 0.001), "DMONEY": w["INPUT"], "CZXH": 1})
    rows.append(rest)
    rows.sort(key=ledger_key)

    # A recalculation from the first row and the renumbering, as "重算基金价格" from the top.
    up_calc(rows, final)
    fillnum(rows)
    rows.sort(key=ledger_key)

    # calc at the latest unit price and date.
    a, d = rows[-1]["PRICE"], rows[-1]["DT"]
    for r in rows:
        if r["PYCODE"] == "***" or r["CZXH"] > 0:
            continue
        if r["INPUT"] > 0:
            out_money(r, a, d)
        else:
            r["DMONEY"], r["L_PRICE"] = float(r["INPUT"]), r["PRICE"]
    return rows


FUND2_FIELDS = ["DT", "ZJZH", "PYCODE", "NAME", "INPUT", "XABC", "UNIT", "INC", "PRICE", "FUND", "PER", "L_PRICE",
                "DMONEY", "SZ", "SHZ", "NOTE", "B1", "CZXH", "Num", "QSDM"]


def main():
    tr2, discounted = build_tr2()
    write_csv(os.path.join(HERE, "tr2.csv"), TR2_FIELDS, tr2)
    fund2 = build_fund2(discounted)
    for r in fund2:
        for k in ("INPUT", "UNIT", "INC", "PRICE", "FUND", "PER", "L_PRICE", "DMONEY", "SZ", "SHZ"):
            r[k] = float(r[k])
    write_csv(os.path.join(HERE, "fund2.csv"), FUND2_FIELDS, fund2)
    prices = [{"CODE": "xj", "NAME": "现金", "PRICE2": D(1)}]
    prices += [{"CODE": c, "NAME": n, "PRICE2": p} for c, (n, p) in sorted(SECURITIES.items())]
    prices += [{"CODE": c, "NAME": n, "PRICE2": p} for c, (n, p) in sorted(INDICES.items())]
    write_csv(os.path.join(DATA, "reference", "code_n_p.csv"), ["CODE", "NAME", "PRICE2"], prices)
    zzc, zzz = tr2[-2], tr2[-1]
    print("market total", zzc["COST2"], "cost total", zzc["COST1"], "discounted total", zzz["COST2"])
    print("last unit price", fund2[-1]["PRICE"], "fund", fund2[-1]["FUND"])


if __name__ == "__main__":
    main()
