// A small game database for tests: the loot table with the given names.
#ifndef HOTFIX_TESTS_SUPPORT_LOOT_DB_H
#define HOTFIX_TESTS_SUPPORT_LOOT_DB_H

#include <string>
#include <vector>

// Creates the SQLite file `path` with table _QKT_LootTables (an id and
// LootTableName) holding `names` in order, plus `extra_sql` run after it.
void create_loot_db(const std::string &path, const std::vector<std::string> &names,
                    const std::string &extra_sql = "");

// Returns the LootTableName values of `path` in id order.
std::vector<std::string> read_loot_names(const std::string &path);

// Runs `sql` on `path`; returns SQLite's result code.
int run_sql(const std::string &path, const std::string &sql);

#endif
