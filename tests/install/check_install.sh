#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the installed programs, moved
# away from the source tree, find their data and help pages beside them.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
share=$work/prefix/share/durafin
for f in bin/durafin bin/durafin-cli lib/durafin/libdurafin_draw.so lib/durafin/libdurafin_paradox.so lib/durafin/libdurafin_sheets.so \
         share/durafin/data/reference/lx.csv share/durafin/help/login.html \
         share/applications/durafin.desktop share/icons/hicolor/scalable/apps/durafin.svg; do
  [[ -e $work/prefix/$f ]] || { echo "not installed: $f"; exit 1; }
done
grep -q '^Categories=Office;Finance;$' "$work/prefix/share/applications/durafin.desktop"
grep -q '^Name\[zh_CN\]=' "$work/prefix/share/applications/durafin.desktop"

# The installed demo book, marked, shows that the installed data was read, not the source's.
sed -i 's/,601318,中国平安,/,601318,已安装的,/' "$share/data/demo/tr2.csv"
cd "$work"
unset DURAFIN_DATA
"$work/prefix/bin/durafin-cli" init "$work/inst" --demo >/dev/null
rows=$("$work/prefix/bin/durafin-cli" --home "$work/inst" table dump tr2 --where CODE=601318)
[[ $rows == *已安装的* ]] || { echo "the installed program did not read its installed data"; exit 1; }
# DURAFIN_DATA still wins.
DURAFIN_DATA=$share/data "$work/prefix/bin/durafin-cli" init "$work/inst2" >/dev/null
if DURAFIN_DATA=$work/nowhere "$work/prefix/bin/durafin-cli" init "$work/inst3" 2>/dev/null; then
  echo "DURAFIN_DATA was not followed"
  exit 1
fi
# The installed program draws with the installed drawing module.
"$work/prefix/bin/durafin-cli" --home "$work/inst" --account 示范帐户 --today 2026-12-12 chart perf --png "$work/perf.png" >/dev/null
[[ $(head -c 4 "$work/perf.png" | tail -c 3) == PNG ]] || { echo "the installed program drew no PNG"; exit 1; }
