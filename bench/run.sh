#!/bin/sh
# Builds the native program and runs the performance benchmark, which
# writes docs/performance.md. Options go to bench/bench.py (see --help).
# Generated databases and prefixes are kept under build/bench/.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $build_packages sqlite3 valgrind time wine wine64 python3
need_npm

cmake --preset native >/dev/null
# The peer: the shell of the same SQLite tarball, with the same options.
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --build --preset native --target morvanthel-hotfix sqlite3-shell -j "$jobs" >/dev/null
rc=0
python3 bench/bench.py "$@" || rc=$?
# The prefix search adds its own section to docs/performance.md.
python3 bench/search.py || rc=$?
exit $rc
