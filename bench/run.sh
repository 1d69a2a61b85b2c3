#!/bin/sh
# Builds the native program and runs the performance benchmark, which
# writes docs/performance.md. Options go to bench/bench.py (see --help).
# Generated databases and prefixes are kept under build/bench/.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake make g++ sqlite3 valgrind time wine wine64 python3
need_npm

cmake --preset native >/dev/null
cmake --build --preset native --target morvanthel-hotfix -j "$(nproc)" >/dev/null
rc=0
python3 bench/bench.py "$@" || rc=$?
# The prefix search adds its own section to docs/performance.md.
python3 bench/search.py || rc=$?
exit $rc
