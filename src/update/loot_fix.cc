// The rename statement, its rename pairs, and the checked sequence of
// SQLite calls that applies them.
#include "update/loot_fix.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

#include "common/console.h"
#include "update/host_path.h"

namespace {

const char update_statement[] =
    "UPDATE _QKT_LootTables SET LootTableName=? WHERE LootTableName LIKE ?;";

// New name, then LIKE pattern; a further pair is two further texts.
const char *const rename_pairs[] = {
    "loot_raeuber_gross", "loot_raeuber_gro%",
};
const size_t rename_pair_texts = sizeof rename_pairs / sizeof *rename_pairs;

}  // namespace

int check_result(int result, int expected, const char *suffix)
{
    if (result == expected)
        return 0;
    printf("Error %d%s", result, suffix);
    print_line("");
    return -1;
}

int apply_loot_fix(const char *database_path)
{
    char *native_path = map_host_path(database_path);
    if (!native_path)
        fail_out_of_memory("Error: cannot allocate buffer.");

    // Read-write without create: a missing database must never be made.
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(native_path, &db, SQLITE_OPEN_READWRITE, nullptr);
    free(native_path);
    if (check_result(rc, SQLITE_OK, " while opening the database.") != 0) {
        sqlite3_close(db);
        return -1;
    }

    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db, update_statement, -1, &stmt, nullptr);
    if (check_result(rc, SQLITE_OK, " while preparing the statement.") != 0) {
        sqlite3_close(db);
        return -1;
    }

    for (size_t i = 0; i < rename_pair_texts; i++) {
        rc = sqlite3_bind_text(stmt, 1, rename_pairs[i++], -1, SQLITE_STATIC);
        if (check_result(rc, SQLITE_OK, " while binding arguments.") != 0)
            goto fail;
        rc = sqlite3_bind_text(stmt, 2, rename_pairs[i], -1, SQLITE_STATIC);
        if (check_result(rc, SQLITE_OK, " while binding arguments.") != 0)
            goto fail;
        rc = sqlite3_step(stmt);
        if (check_result(rc, SQLITE_DONE, " while stepping the statement.") != 0)
            goto fail;
        rc = sqlite3_reset(stmt);
        if (check_result(rc, SQLITE_OK, " while resetting the statement.") != 0)
            goto fail;
    }

    rc = sqlite3_finalize(stmt);
    if (check_result(rc, SQLITE_OK, " while finalizing the statement.") != 0) {
        sqlite3_close(db);
        return -1;
    }
    rc = sqlite3_close(db);
    return check_result(rc, SQLITE_OK, " while closing the database.");

fail:
    // The failure is already reported; release the statement and the file
    // so that nothing is left locked or half-written.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return -1;
}
