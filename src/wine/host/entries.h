// The walk over a folder's entries (common/entries.h) in the Wine layer's
// statuses, for the search of the launchers' places and for names matched
// regardless of case.
#ifndef HOTFIX_WINE_ENTRIES_H
#define HOTFIX_WINE_ENTRIES_H

#include "wine/status.h"

// Called as common/entries.h's visit is. Returns wine_ok to go on;
// anything else stops the walk, which returns it.
typedef wine_status (*entry_visit)(int folder, const char *name, void *context);

// Calls `visit` with each entry of folder `path`, taken from folder `at`
// as openat takes it (AT_FDCWD for the current folder). Returns wine_ok
// when every entry was visited or the folder cannot be listed (a folder
// that is not there has no entries), else what `visit` stopped with.
wine_status walk_entries(int at, const char *path, entry_visit visit, void *context);

#endif
