// The rename statement, its rename pairs, and the checked sequence of
// SQLite calls that applies them.
#include "update/loot_fix.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

#include "common/console.h"

namespace {

const char update_statement[] =
    "UPDATE _QKT_LootTables SET LootTableName=? WHERE LootTableName LIKE ?;";

// New name, then LIKE pattern; a further pair is two further texts.
const char *const rename_pairs[] = {
    "loot_raeuber_gross",
    "loot_raeuber_gro%",
};
const size_t rename_pair_texts = sizeof rename_pairs / sizeof *rename_pairs;
// The loop takes the texts two at a time: a lone text would bind past the end.
static_assert(rename_pair_texts % 2 == 0, "rename_pairs holds whole pairs");

const char closing[] = " while closing the database.";

}  // namespace

int check_result(int result, int expected, const char *suffix)
{
    if (result == expected)
        return 0;
    char error[24];
    snprintf(error, sizeof error, "Error %d", result);
    print_text(error);
    print_line(suffix);
    return -1;
}

int apply_loot_fix(const database_files *files)
{
    // Every failure is reported by check_result where it happens and goes
    // to the one end below, which releases what is still held without a
    // second line, so that nothing is left locked or half-written.
    int status = -1;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;

    // SQLite's open would wait on a FIFO where a side file goes, before
    // any call could fail.
    int rc = check_side_files_regular(files);
    if (check_result(rc, SQLITE_OK, " while opening the database.") != 0)
        goto end;

    // Read-write without create: a missing database must never be made.
    // A path that Wine cannot look up names no file that could be opened.
    rc = files->host_path ? sqlite3_open_v2(files->host_path, &db, SQLITE_OPEN_READWRITE, nullptr)
                          : SQLITE_CANTOPEN;
    if (check_result(rc, SQLITE_OK, " while opening the database.") != 0)
        goto end;

    rc = sqlite3_prepare_v2(db, update_statement, -1, &stmt, nullptr);
    if (check_result(rc, SQLITE_OK, " while preparing the statement.") != 0)
        goto end;

    for (size_t i = 0; i < rename_pair_texts; i++) {
        rc = sqlite3_bind_text(stmt, 1, rename_pairs[i++], -1, SQLITE_STATIC);
        if (check_result(rc, SQLITE_OK, " while binding arguments.") != 0)
            goto end;
        rc = sqlite3_bind_text(stmt, 2, rename_pairs[i], -1, SQLITE_STATIC);
        if (check_result(rc, SQLITE_OK, " while binding arguments.") != 0)
            goto end;
        rc = sqlite3_step(stmt);
        if (check_result(rc, SQLITE_DONE, " while stepping the statement.") != 0)
            goto end;
        rc = sqlite3_reset(stmt);
        if (check_result(rc, SQLITE_OK, " while resetting the statement.") != 0)
            goto end;
    }

    // A failed finalize has freed the statement all the same, and a failed
    // close would fail again: neither is called twice.
    rc = sqlite3_finalize(stmt);
    stmt = nullptr;
    if (check_result(rc, SQLITE_OK, " while finalizing the statement.") != 0)
        goto end;
    rc = sqlite3_close(db);
    db = nullptr;
    if (check_result(rc, SQLITE_OK, closing) != 0)
        goto end;
    // A hot journal left behind is a change the next opener rolls back:
    // the close has failed, even where the delete said it succeeded.
    rc = check_no_hot_journal(files);
    status = check_result(rc, SQLITE_OK, closing);

end:
    // A failed open still leaves a connection to close; a failed prepare
    // leaves no statement.
    if (stmt)
        sqlite3_finalize(stmt);
    if (db)
        sqlite3_close(db);
    return status;
}
