// Where the Wine prefix lives on a POSIX host: the folder holding the
// prefix's registry files and its dosdevices drive links, and the places
// game launchers keep prefixes of their own.
#ifndef HOTFIX_WINE_PREFIX_H
#define HOTFIX_WINE_PREFIX_H

#include <stddef.h>
#include <stdint.h>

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

// A prefix found on the host.
struct wine_prefix {
    char *path;       // the real folder, with no symlink in it
    int64_t changed;  // when user.reg (or else system.reg) last changed, in ns
};

struct wine_prefix_list {
    wine_prefix *items;
    size_t count, capacity;
};

// Adds to `list` every prefix in the places Wine and the game launchers
// keep them below $HOME, $XDG_DATA_HOME and $XDG_CONFIG_HOME, ~/.wine first
// when it is one, each real folder once. A folder is a prefix when it holds
// user.reg or system.reg. What cannot be read is passed over. Returns 0
// (with nothing added when $HOME is not set), or -1 when memory runs out.
int list_wine_prefixes(wine_prefix_list *list);

// Frees what list_wine_prefixes added and empties `list`.
void free_wine_prefixes(wine_prefix_list *list);

#endif
