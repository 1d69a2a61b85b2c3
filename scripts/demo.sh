#!/bin/sh
# A first run without the game: builds the native program, lays out a
# sample installation in build/demo (a Wine prefix with hand-written registry
# files and a small game database), runs the program on it for you to
# answer, and shows the loot-table names before and after.
#
#   sh scripts/demo.sh                         # answer the questions yourself
#   printf 'y\ny\nk' | sh scripts/demo.sh      # the same, unattended
set -eu
cd "$(dirname "$0")/.."

usage() {
    cat <<'USAGE'
Usage: scripts/demo.sh [-h | --help]

Builds build/native and runs the tool on a sample installation in
build/demo, with the answers read from standard input (type them, or pipe
them: printf 'y\ny\nk' | sh scripts/demo.sh); shows the loot-table names
before and after. It builds the program alone, not the tests
(scripts/test.sh builds and runs those). Run as root, it first installs
the Debian packages it needs; otherwise it prints one apt-get line for
them all.

  -h, --help   print this and exit
USAGE
}
. scripts/usage.sh
check_arguments '' 0 "$@"
. scripts/deps.sh
. scripts/demo-prefix.sh
# Installing reads nothing of the answers waiting on standard input.
need_packages $build_packages sqlite3 $(npm_wanted) </dev/null

echo "Building the program..."
log=build/demo-build.log
mkdir -p build
if ! { cmake --preset native && cmake --build --preset native --target morvanthel-hotfix -j "$(nproc)"; } \
    >"$log" 2>&1 </dev/null; then
    cat "$log"
    exit 1
fi

demo=build/demo
prefix=$PWD/$demo/prefix
rm -rf "$demo"
make_demo_prefix "$prefix"

show_names() {
    sqlite3 -header -column "$demo_db" "SELECT id, LootTableName,
        CASE WHEN LootTableName LIKE 'loot_raeuber_gro%' THEN 'yes' ELSE 'no' END
          AS \"LIKE 'loot_raeuber_gro%'\"
        FROM _QKT_LootTables ORDER BY id;" </dev/null
}

echo
echo "A sample installation: Wine prefix $prefix"
echo "with the game in $demo_game."
echo "Loot tables before:"
show_names
echo
echo "Running: WINEPREFIX=$prefix build/native/morvanthel-hotfix"
echo
status=0
WINEPREFIX=$prefix build/native/morvanthel-hotfix || status=$?
echo
echo "Loot tables after (exit status $status):"
show_names
exit "$status"
