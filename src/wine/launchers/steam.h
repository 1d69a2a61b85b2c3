// Steam's libraries, as the search of prefixes looks into them: the
// steamapps folders of a Steam root's own library and of those its
// libraryfolders.vdf files list.
#ifndef HOTFIX_WINE_STEAM_H
#define HOTFIX_WINE_STEAM_H

#include <stddef.h>

#include "wine/host/file_ids.h"
#include "wine/status.h"

// What the libraries' listing keeps from one root to the next: the home
// folder for `~`, the libraries, roots and library lists looked into so
// far, the listings of folders that the whole search may still cost (the
// search's own count, which it shares), and the steamapps folders found
// (`count` of them, in the order found).
struct steam_libraries {
    const char *home;
    file_id_set libraries, read;
    int *listings;
    char **apps;
    size_t count, capacity;
};

// Appends to l->apps each steamapps folder (of any case) of the libraries
// of Steam root `root` that no earlier call found: the root's own, then
// those that its steamapps/ and config/ library lists name. Returns wine_ok
// (nothing added for a root that is not a folder or was looked into
// already), or wine_no_memory.
wine_status list_steam_libraries(steam_libraries *l, const char *root);

// Frees what the listing holds and empties it.
void free_steam_libraries(steam_libraries *l);

#endif
