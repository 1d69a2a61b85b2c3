// One run of the prefix search, shared by the search of the fixed places
// and the launchers' files (search.cc), of Steam's libraries (steam.cc)
// and of a Lutris game's exe (lutris.cc).
#ifndef HOTFIX_WINE_SEARCH_RUN_H
#define HOTFIX_WINE_SEARCH_RUN_H

#include <stddef.h>
#include <sys/stat.h>

struct wine_prefix_list;

// Files and folders told apart as the kernel tells them.
struct file_id {
    dev_t dev;
    ino_t ino;
    bool used;  // a slot of the set that holds one
};

// A set of them: `capacity` slots, `count` of them used.
struct file_id_set {
    file_id *items;
    size_t count, capacity;
};

// How many folders one launcher file's paths may have listed to match
// their components regardless of case (follow_case_blind): a real path
// needs a few, and each listing costs a whole folder.
const int case_listing_limit = 32;

// One run of the listing: the folders the places are below, the list, the
// Steam libraries looked into so far, the Steam roots and library lists
// read so far, and the listings the current file may still cost.
struct prefix_search {
    const char *home;
    char *data, *config;
    wine_prefix_list *list;
    file_id_set libraries, read;
    int listings;
};

// Adds the file or folder that `st` describes to `set`, with *added saying
// whether it was new. Returns wine_ok, or wine_no_memory when memory runs
// out.
int add_file_id(file_id_set *set, const struct stat &st, bool *added);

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

// Adds the prefix that Lutris finds for a game from its `exe` alone
// (lutris.cc); none when the exe's path is not absolute. Returns wine_ok,
// or wine_no_memory.
int add_exe_prefix(prefix_search *s, const char *exe);

// Adds the Proton prefixes of a Steam root: its own library and those its
// library lists name. Returns wine_ok, or wine_no_memory.
int look_at_steam_root(prefix_search *s, const char *root);

#endif
