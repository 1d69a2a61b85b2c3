// The search of the places where Wine and the game launchers keep prefixes
// below the home folder.
#ifndef HOTFIX_WINE_SEARCH_H
#define HOTFIX_WINE_SEARCH_H

#include <stddef.h>
#include <stdint.h>

#include "common/environment.h"
#include "wine/status.h"

// A prefix found on the host.
struct wine_prefix {
    char *path;         // the real folder, with no symlink in it
    int64_t changed;    // when user.reg (or else system.reg) last changed, in ns
    bool wine_default;  // ~/.wine, the one Wine itself uses without $WINEPREFIX
};

struct wine_prefix_list {
    wine_prefix *items;
    size_t count, capacity;
};

// Adds to `list` every prefix in the places Wine and the game launchers
// keep them below $HOME, $XDG_DATA_HOME and $XDG_CONFIG_HOME of `env`, ~/.wine first
// when it is one, each real folder once. A folder is a prefix when it holds
// user.reg or system.reg. What cannot be read is passed over. Returns
// wine_ok (with nothing added when $HOME is not set or not an absolute
// path, as Wine refuses it), or wine_no_memory when memory runs out.
wine_status list_wine_prefixes(const run_environment *env, wine_prefix_list *list);

// Frees what list_wine_prefixes added and empties `list`.
void free_wine_prefixes(wine_prefix_list *list);

// The other prefixes that hold the game which a search report names; past
// them it keeps their count alone.
constexpr size_t others_named = 5;

// What a search of the listed prefixes found, for the player to read.
struct prefix_search_report {
    bool found;           // whether the folder came from it
    size_t looked_count;  // the prefixes it listed
    // The other prefixes that hold the game, played last first: the first
    // others_named of them by path, and how many there are.
    char *others[others_named];
    size_t others_count;
};

// Frees what *report holds and empties it.
void free_search_report(prefix_search_report *report);

#endif
