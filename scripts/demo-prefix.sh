# Sourced by scripts/demo.sh and scripts/test-release.sh: the sample
# installation that both run the program on.
#
#   make_demo_prefix PREFIX   lays out a Wine prefix in PREFIX (a new folder)
#                             with hand-written registry files and a small
#                             game database; sets demo_game to the game's
#                             folder and demo_db to its database. Needs
#                             sqlite3.

make_demo_prefix() {
    demo_game=$1/drive_c/Games/Morvanthel
    demo_db=$demo_game/export/db/static.db4
    mkdir -p "$demo_game/export/db" "$1/dosdevices"
    ln -s ../drive_c "$1/dosdevices/c:"

    # The registry files as Wine writes them; the game's key is in the user's.
    printf '%s\n' 'WINE REGISTRY Version 2' ';; All keys relative to \\User\\S-1-5-21-0-0-0-1000' '' \
        '#arch=win64' '' \
        '[Software\\VXN\\Morvanthel] 1700000000' '#time=1da0000000000000' \
        '"target_folder"="C:\\Games\\Morvanthel"' >"$1/user.reg"
    printf '%s\n' 'WINE REGISTRY Version 2' ';; All keys relative to \\Machine' '' \
        '#arch=win64' >"$1/system.reg"

    # Names that show what the rename's LIKE pattern takes: any letter case,
    # any character where the pattern has _, anything after "gro"; but not a
    # name that stops short of it.
    sqlite3 "$demo_db" "CREATE TABLE _QKT_LootTables (id INTEGER PRIMARY KEY, LootTableName TEXT, Weight INTEGER);
INSERT INTO _QKT_LootTables (LootTableName, Weight) VALUES
  ('LOOT_RAEUBER_GROSS', 10), ('loot_raeuber_grosz', 20), ('loot-raeuber-groXYZ', 30),
  ('loot_raeuber_gr', 40), ('loot_wolf_small', 50);" </dev/null
}
