#!/usr/bin/env python3
"""Writes the small synthetic seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a well-formed file of the kind the target reads, or a damaged copy of one
(cut short, a wrong count, a bad cell), so that a replay walks the readers' main paths and
their refusals. The Paradox seeds need pxlib's writer and are made by paradox_seeds.cpp.
Run from the repository root: fuzz/make_seeds.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def dbase(fields, records, count=None):
    """A dBASE III table: fields are (name, type, length, decimals), records lists of bytes cells."""
    record_size = 1 + sum(f[2] for f in fields)
    header_size = 32 + 32 * len(fields) + 1
    n = len(records) if count is None else count
    out = struct.pack("<BBBBIHH20x", 0x03, 126, 12, 13, n, header_size, record_size)
    for name, type_, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), type_.encode(), length, decimals)
    out += b"\r"
    for deleted, cells in records:
        out += (b"*" if deleted else b" ")
        for (_, _, length, _), cell in zip(fields, cells):
            out += cell.ljust(length, b" ")[:length]
    return out + b"\x1a"


def dbase_seeds():
    fields = [("S1", "C", 6, 0), ("NAME", "C", 8, 0), ("AMT", "N", 10, 2), ("PRICE", "F", 12, 3),
              ("DT", "D", 8, 0), ("OK", "L", 1, 0)]
    rows = [(False, [b"600001", "甲股".encode("gbk"), b"    100.00", b"      12.345", b"20240131", b"T"]),
            (True, [b"000002", b"B", b"     -5.50", b"       0.000", b"19991231", b"F"]),
            (False, [b"", b"", b"", b"", b"", b"?"]),
            (False, [b"X", b"C", b"12..3", b"1e999", b"20241399", b"y"])]
    table = dbase(fields, rows)
    write("dbase_reader_fuzz", "table.dbf", table)
    write("dbase_reader_fuzz", "empty_table.dbf", dbase(fields, []))
    write("dbase_reader_fuzz", "more_records_than_bytes.dbf", dbase(fields, rows[:1], count=1000))
    write("dbase_reader_fuzz", "cut_in_header.dbf", table[:70])
    write("dbase_reader_fuzz", "empty", b"")


def day_record(length, date, close_cents):
    """A day-file record: date, open, high, low, close as 32-bit integers, padded to `length`."""
    body = struct.pack("<iiiii", date, close_cents - 10, close_cents + 20, close_cents - 30, close_cents)
    return body.ljust(length, b"\0")


def quote_seeds():
    for length in (32, 40):
        days = b"".join(day_record(length, 20240100 + d, 1000 + d) for d in range(1, 4))
        write("quote_files_fuzz", "days_%d.day" % length, days)
    write("quote_files_fuzz", "float_closes.day",
          b"".join(struct.pack("<ifff", 20240102 + d, 9.5, 10.25, float("nan")) + b"\0" * 16 for d in range(2)))
    # A code table: the first bytes also choose the layout the target reads it with.
    codes = b"".join(c.ljust(6, b" ") + n.encode("gbk").ljust(8, b" ") for c, n in
                     [(b"\x04\x12\x04\x0b\x0a", "乙股"), (b"600001", "甲股"), (b"000002", "丙股")])
    write("quote_files_fuzz", "code_table.txt", codes)
    write("quote_files_fuzz", "short", b"\x01\x02\x03")


if __name__ == "__main__":
    dbase_seeds()
    quote_seeds()
