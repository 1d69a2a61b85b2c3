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
. scripts/deps.sh
# Installing reads nothing of the answers waiting on standard input.
need_packages $build_packages sqlite3 </dev/null
# Any npm will do to fetch SQLite, not only Debian's.
command -v npm >/dev/null || need_packages npm </dev/null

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
game=$prefix/drive_c/Games/Morvanthel
db=$game/export/db/static.db4
rm -rf "$demo"
mkdir -p "$game/export/db" "$prefix/dosdevices"
ln -s ../drive_c "$prefix/dosdevices/c:"

# The registry files as Wine writes them; the game's key is in the user's.
printf '%s\n' 'WINE REGISTRY Version 2' ';; All keys relative to \\User\\S-1-5-21-0-0-0-1000' '' \
    '#arch=win64' '' \
    '[Software\\VXN\\Morvanthel] 1700000000' '#time=1da0000000000000' \
    '"target_folder"="C:\\Games\\Morvanthel"' >"$prefix/user.reg"
printf '%s\n' 'WINE REGISTRY Version 2' ';; All keys relative to \\Machine' '' \
    '#arch=win64' >"$prefix/system.reg"

# Names that show what the rename's LIKE pattern takes: any letter case,
# any character where the pattern has _, anything after "gro"; but not a
# name that stops short of it.
sqlite3 "$db" "CREATE TABLE _QKT_LootTables (id INTEGER PRIMARY KEY, LootTableName TEXT, Weight INTEGER);
INSERT INTO _QKT_LootTables (LootTableName, Weight) VALUES
  ('LOOT_RAEUBER_GROSS', 10), ('loot_raeuber_grosz', 20), ('loot-raeuber-groXYZ', 30),
  ('loot_raeuber_gr', 40), ('loot_wolf_small', 50);" </dev/null

show_names() {
    sqlite3 -header -column "$db" "SELECT id, LootTableName,
        CASE WHEN LootTableName LIKE 'loot_raeuber_gro%' THEN 'yes' ELSE 'no' END
          AS \"LIKE 'loot_raeuber_gro%'\"
        FROM _QKT_LootTables ORDER BY id;" </dev/null
}

echo
echo "A sample installation: Wine prefix $prefix"
echo "with the game in $game."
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
