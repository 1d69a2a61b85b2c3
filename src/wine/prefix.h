// Where the Wine prefix lives on a POSIX host: the folder holding the
// prefix's registry files and its dosdevices drive links. The search of
// the places game launchers keep prefixes of their own is in search.h.
#ifndef HOTFIX_WINE_PREFIX_H
#define HOTFIX_WINE_PREFIX_H

// The search, which locate-wine.cc reaches through this header.
#include "wine/search.h"

// Returns the prefix folder in storage the caller frees: the one chosen by
// use_wine_prefix when there is one, else $WINEPREFIX when it is set and not
// empty, else ".wine" in $HOME. Returns null when none names a folder, or
// with errno ENOMEM when memory runs out.
char *find_wine_prefix(void);

// Makes find_wine_prefix give `path` from now on; null goes back to the
// environment's rule. Returns false when memory runs out (nothing changes).
bool use_wine_prefix(const char *path);

// Returns `folder` + "/" + `name` in storage the caller frees, or null when
// memory runs out.
char *join_path(const char *folder, const char *name);

#endif
