#!/bin/sh
# Loads a book written by make_journal.py (FOLDER/positions.csv) into the holdings of a new
# installation FOLDER/inst and recalculates it once (names, totals).
#
# Usage: bench/load_book.sh CLI FOLDER
set -eu
cli=$1
dir=$2
"$cli" init "$dir/inst" > /dev/null
sqlite3 "$dir/inst/user/account.db" <<SQL
.mode csv
.import $dir/positions.csv pos
INSERT INTO tr2 ("WTH", "QSDM", "ZJZH", "CODE", "NAME", "LX", "AMT", "PRICE1", "PRICE2", "DATE1", "DATE2",
                 "GDDM", "BS", "ZK_RATE")
  SELECT wth, qsdm, zjzh, code, name, lx, CAST(amt AS REAL), CAST(price1 AS REAL), CAST(price2 AS REAL),
         date1, date2, CASE WHEN lx = 'xj' THEN 'xj' ELSE 'A1' END, 1,
         CASE lx WHEN 'a' THEN 0.8 WHEN 'b' THEN 0.7 ELSE 1 END
  FROM pos;
DROP TABLE pos;
SQL
"$cli" --home "$dir/inst" --account 我的帐户 --today 2026-12-13 recalc > /dev/null
