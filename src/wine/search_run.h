// One run of the prefix search, shared by the search of the fixed places
// and the launchers' files (search.cc) and of Steam's libraries
// (steam.cc).
#ifndef HOTFIX_WINE_SEARCH_RUN_H
#define HOTFIX_WINE_SEARCH_RUN_H

#include <stddef.h>

struct wine_prefix_list;

// One run of the listing: the folders the places are below, the list, and
// the real folders of the Steam libraries looked into so far.
struct prefix_search {
    const char *home;
    char *data, *config;
    wine_prefix_list *list;
    char **libraries;
    size_t library_count, library_capacity;
};

// Grows `*items` (`capacity` of `size` bytes each) to hold one more than
// `count`. Returns wine_ok, or wine_no_memory when memory runs out.
int make_room(void **items, size_t count, size_t *capacity, size_t size);

// Adds `path` to the list when it is a prefix not listed yet. Returns
// wine_ok, or wine_no_memory when memory runs out.
int add_candidate(prefix_search *s, const char *path);

// A path from a launcher's file with `~` for the home folder, in *out
// (storage the caller frees). Returns wine_ok, with *out null when the path
// is not absolute (nothing a launcher writes, and it would name a folder
// below wherever the tool was started), or wine_no_memory when memory runs
// out.
int expand_path(const prefix_search *s, const char *path, char **out);

// Adds each entry of the compatdata folder in `apps` (a library's
// steamapps) that is a prefix, and its pfx/ (Proton's layout). Returns
// wine_ok, or wine_no_memory.
int add_proton_prefixes(prefix_search *s, const char *apps);

// Adds the Proton prefixes of a Steam root: its own library and those its
// library lists name. Returns wine_ok, or wine_no_memory.
int look_at_steam_root(prefix_search *s, const char *root);

#endif
