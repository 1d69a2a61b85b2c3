// Test databases shaped like the game's loot table.
#include "support/loot_db.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

// Creates small loot databases with SQLite and reads them back so that tests can compare them.
// make_game lays out the game's folders and has create_loot_db fill the file, while run_sql
// changes an existing one. Each function opens and closes its own connection, so no state or lock
// outlasts a call. Setup that fails aborts the test program, whereas the reading functions report
// failure in their result.
int run_sql(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    // Needed after a failed open too, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return rc;
}

void create_loot_db(const std::string &path, const std::vector<std::string> &names,
                    const std::string &extra_sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        abort();
    sqlite3_exec(db,
                 "CREATE TABLE _QKT_LootTables (id INTEGER PRIMARY KEY, "
                 "LootTableName TEXT, Weight INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // Leaves out id, so a new table numbers its rows 1, 2, 3 in the order of `names`, the order
    // read_loot_names sorts by.
    sqlite3_prepare_v2(db, "INSERT INTO _QKT_LootTables (LootTableName, Weight) VALUES (?, 1);", -1,
                       &insert, nullptr);
    for (const std::string &name : names) {
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            abort();
        // A statement that has been stepped must be reset before the next name can be bound.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (!extra_sql.empty() &&
        sqlite3_exec(db, extra_sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        abort();
    sqlite3_close(db);
}

std::string make_game(const std::string &folder, const std::vector<std::string> &names)
{
    std::string db = folder + "/export/db/static.db4";
    std::filesystem::create_directories(folder + "/export/db");
    // create_loot_db opens an existing file rather than replacing it, so old rows would otherwise
    // remain.
    std::filesystem::remove(db);
    create_loot_db(db, names);
    return db;
}

std::string integrity(const std::string &path)
{
    sqlite3 *db = nullptr;
    std::string result = "cannot open";
    // Without SQLITE_OPEN_CREATE a missing file gives "cannot open", not a new empty database that
    // would pass the check.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = (const char *)sqlite3_column_text(st, 0);
        else
            result = sqlite3_errmsg(db);
        // Must come after the text is copied into `result`, because finalizing frees the column's
        // memory.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

// An empty result can mean an empty table, a missing table or a file that did not open.
std::vector<std::string> read_loot_names(const std::string &path)
{
    std::vector<std::string> names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT LootTableName FROM _QKT_LootTables ORDER BY id;", -1,
                               &select, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                const unsigned char *text = sqlite3_column_text(select, 0);
                // A std::string cannot be built from a null pointer, so an SQL NULL is read as
                // "<null>".
                names.push_back(text ? (const char *)text : "<null>");
            }
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return names;
}
