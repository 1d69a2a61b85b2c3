#!/bin/sh
# Builds everything and runs every test: the native build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the checks in
# scripts/test-*.sh.
set -eu
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake make g++ libsqlite3-dev libgtest-dev sqlite3 wine wine64

jobs=$(nproc)
for preset in native sanitize; do
    echo "== $preset"
    cmake --preset "$preset" -DHOTFIX_TESTS=ON
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

for extra in scripts/test-*.sh; do
    [ -e "$extra" ] || continue
    echo "== $extra"
    sh "$extra"
done
