// A small game database for tests: the loot table with the given names,
// made where the game keeps it, and read back.
#ifndef HOTFIX_TESTS_SUPPORT_LOOT_DB_H
#define HOTFIX_TESTS_SUPPORT_LOOT_DB_H

#include <string>
#include <vector>

// Creates the SQLite file `path` with table _QKT_LootTables (an id and
// LootTableName) holding `names` in order, plus `extra_sql` run after it.
void create_loot_db(const std::string &path, const std::vector<std::string> &names,
                    const std::string &extra_sql = "");

// Makes a fresh database holding `names` at `folder`/export/db/static.db4,
// the folders above it included, in place of any file there; returns its
// path.
std::string make_game(const std::string &folder, const std::vector<std::string> &names);

// Returns what PRAGMA integrity_check gives on `path` ("ok" for a sound
// file), opened for writing so that a hot journal is rolled back first;
// SQLite's error when the check cannot run, "cannot open" when the file
// cannot be opened.
std::string integrity(const std::string &path);

// Returns the LootTableName values of `path` in id order.
std::vector<std::string> read_loot_names(const std::string &path);

// Runs `sql` on `path`; returns SQLite's result code.
int run_sql(const std::string &path, const std::string &sql);

#endif
