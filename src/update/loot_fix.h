// The loot-table rename in the game's static database.
#ifndef HOTFIX_UPDATE_LOOT_FIX_H
#define HOTFIX_UPDATE_LOOT_FIX_H

#include "update/side_files.h"

// Opens the database that `files` names (its host path, in UTF-8, as the
// locator mapped it), runs the rename statement once per rename pair and
// closes it. Returns 0 when every call gave its expected result and the
// close left no hot journal behind, or -1 after printing the error line of
// the first call that did not (a hot journal left: "Error 10 while closing
// the database."; a -wal or -journal beside it that is no regular file,
// before anything is opened: "Error 10 while opening the database."; no
// host path, as Wine could not look it up: "Error 14 while opening the
// database.", as SQLite's open of a path that names nothing says).
int apply_loot_fix(const database_files *files);

// Returns 0 when `result` equals `expected`; otherwise prints "Error ", the
// result in decimal and `suffix`, then a line end, and returns -1.
int check_result(int result, int expected, const char *suffix);

#endif
