// The one walk over a folder's entries, for the search of the launchers'
// places and for names matched regardless of case.
#ifndef HOTFIX_WINE_ENTRIES_H
#define HOTFIX_WINE_ENTRIES_H

#include "wine/status.h"

// Called with the name of each entry of the folder walked, "." and ".."
// among them, in the order the folder gives them, and the folder open as
// `folder`, for fstatat and openat to look at the entry without naming the
// folder again (the walk closes it). Returns wine_ok to go on; anything
// else stops the walk, which returns it.
typedef wine_status (*entry_visit)(int folder, const char *name, void *context);

// Calls `visit` with each entry of folder `path`, taken from folder `at`
// as openat takes it (AT_FDCWD for the current folder). Returns wine_ok
// when every entry was visited or the folder cannot be listed (a folder
// that is not there has no entries), else what `visit` stopped with.
wine_status walk_entries(int at, const char *path, entry_visit visit, void *context);

#endif
