#!/bin/sh
# Makes the table of src/wine/host/fold.cc: the uppercase table that Wine
# matches file names by, asked from the test Wine itself. A small Windows
# program (scripts/fold-table/upcase_dump.c, built with MinGW-w64) prints
# every UTF-16 unit that RtlUpcaseUnicodeChar changes and checks each one
# against Wine's own lookup of a real folder; this script joins the units
# into ranges and prints the C++ table, to be pasted between the markers
# in src/wine/host/fold.cc. Wine is only needed here and by the tests.
#
#   scripts/make-fold-table.sh > /tmp/table.txt
#   scripts/make-fold-table.sh --check   # fails when fold.cc holds another table
set -eu
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    cat <<'USAGE'
Usage: scripts/make-fold-table.sh [--check]

Asks the test Wine for the uppercase table it matches file names by and
prints it as the C++ table of src/wine/host/fold.cc. Needs Wine and MinGW-w64
(installed as root).

  --check      compare with the table in src/wine/host/fold.cc instead; fails
               when they differ
  -h, --help   print this and exit
USAGE
}
. "$here/usage.sh"
check_arguments --check 0 "$@"
check=false
[ "${1:-}" = --check ] && check=true
. "$here/deps.sh"
need_packages wine wine64 g++-mingw-w64-i686 python3

work=$(mktemp -d "${TMPDIR:-/tmp}/fold-table.XXXXXX")
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY || true

i686-w64-mingw32-gcc -municode -O2 -Wall -o "$work/upcase_dump.exe" \
    "$here/fold-table/upcase_dump.c" -lntdll
wineboot -i >/dev/null 2>&1
mkdir -p "$work/prefix/drive_c/names"
wine --version >&2
wine "$work/upcase_dump.exe" check 'C:\names' | tr -d '\r' >"$work/dump.txt" || {
    grep mismatch "$work/dump.txt" >&2
    echo "Wine's file lookup does not follow RtlUpcaseUnicodeChar" >&2
    exit 1
}
wineserver -w

python3 - "$work/dump.txt" >"$work/table.txt" <<'PY'
import sys
pairs = [tuple(int(x, 16) for x in line.split()) for line in open(sys.argv[1])]
# Runs of one delta; alternating capital and small letters with stride 2.
ranges = []
for u, up in pairs:
    d = up - u
    if ranges:
        first, last, delta, stride = ranges[-1]
        step = u - last
        if delta == d and (first == last and step in (1, 2) or step == stride):
            ranges[-1] = (first, u, d, step)
            continue
    ranges.append((u, u, d, 1))
cells = ["{ 0x%04X, 0x%04X, %d, %d }," % r for r in ranges]
for i in range(0, len(cells), 3):
    print("    " + " ".join(cells[i:i + 3]))
PY

if $check; then
    sed -n '/make-fold-table.sh: begin/,/make-fold-table.sh: end/p' "$here/../src/wine/host/fold.cc" |
        sed '1,2d;$d' | sed '$d' >"$work/kept.txt"
    diff "$work/kept.txt" "$work/table.txt" && echo "src/wine/host/fold.cc holds the table of $(wine --version)"
else
    cat "$work/table.txt"
fi
