#!/usr/bin/env python3
"""Writes a Shanghai quote file shaped like SHOW2003.DBF with ROWS security rows: the header
and field list of a real file, its leading special and index rows, then real security rows
repeated under new six-digit codes from 600000 up, so that every row is a new code.

Usage: make_show2003.py REAL_SHOW2003 OUT ROWS
"""
import struct
import sys

real, out, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
b = open(real, "rb").read()
count, header, length = struct.unpack("<IHH", b[4:12])
records = [b[header + i * length: header + (i + 1) * length] for i in range(count)]
lead = [r for r in records if r[1:7] < b"5"]
stocks = [r for r in records if r[1:7] >= b"5"]
body = []
for i in range(max(rows - len(lead), 0)):
    r = bytearray(stocks[i % len(stocks)])
    r[0:1] = b" "
    r[1:7] = b"%06d" % (600000 + i)
    body.append(bytes(r))
all_rows = lead + body
head = bytearray(b[:header])
head[4:8] = struct.pack("<I", len(all_rows))
with open(out, "wb") as f:
    f.write(bytes(head))
    for r in all_rows:
        f.write(r)
